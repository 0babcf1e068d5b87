/*
 * Holds the cut-list settings and exports them as option switches, as list definition lines and as
 * two sections made from XML that the host supplies. Switches and list lines are drawn partly from
 * the child objects for the fixed layout, the user-defined layout and the summary file. The
 * weld-gap and bend-length exports fetch their data through a callback, parse it and collect the
 * finished text in a local vector. A shared helper copies that vector to the buffer once it is
 * complete and known to fit.
 */
#include "kestrium/MLCutList.h"

#include "kestrium/ReportFiles.h"
#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/CLFixedLayout.h"
#include "kestrium/CLSummaryFile.h"
#include "kestrium/CLUserDefined.h"
#include "kestrium/platform/Text.h"

#include <vector>

namespace kestrium {
namespace {

constexpr const char* kMLCutListClass = "MLCutList";
// The message ExportWDF reports for a failure in its section; the next constant does the same for
// ExportDDF.
constexpr int kWeldGapsFailed = 22132;
constexpr int kBendLengthsFailed = 22133;

std::string attribute(const xml::Element& node, const char* name, const char* fallback) {
    return xml::attributeOr(node, name, fallback);
}

// A missing NS-UNITS counts as INCH. The short form IN is spelled out, in exactly that letter
// case; other units pass through unchanged.
std::string nominalUnits(const xml::Element& controls) {
    const std::string units = attribute(controls, "NS-UNITS", "INCH");
    return units == "IN" ? "INCH" : units;
}

// The host's data are parsed as a plain document: no document type is read and no entity beyond
// XML's own is expanded, so the data cannot pull in files or other content. The parser takes
// several top-level elements; data with more than one root are not a document and are refused
// rather than read in part.
xml::Document parsed(const std::string& text) {
    xml::Document document;
    if (!document.loadXml(text) || document.documentNode().children().size() != 1)
        raiseRuntime(RuntimeError::InvalidArgument, "XML");
    return document;
}

// Searches at any depth and returns the first match. A missing element raises with its name, so
// callers can use the result without testing it; inside exportSection that error turns into the
// section's message.
xml::Element first(const xml::Document& document, const char* name) {
    xml::Element found = document.root().selectSingleNode(std::string("//") + name);
    if (!found) raiseRuntime(RuntimeError::ObjectNotSet, name);
    return found;
}

// The section is built whole before it is copied, so a failure leaves the buffer as it was; any
// failure is reported as the section's own message, a section the file cannot hold with the limit
// in its detail.
template <class Build>
void exportSection(ExportLines& lines, int message, int16_t after, Build build) {
    std::vector<std::string> section;
    try {
        build(section);
    } catch (const std::exception&) {
        raiseMessage(message, kMLCutListClass);
    }
    // This check stays outside the try block so that its message keeps the detail about the limit.
    // It must also come before the first append, because the loop below has no way to take lines
    // back.
    const auto reason = lines.shortage({.members = static_cast<int64_t>(section.size()), .what = "lines", .after = after});
    if (reason) raiseMessage(message, kMLCutListClass, *reason);
    for (const std::string& line : section) lines.append(line);
    for (int16_t i = 0; i < after; ++i) lines.advance();
}

}  // namespace

// The children are created with the object because setReportFiles and the exports call through
// these pointers without a null test.
MLCutList::MLCutList()
    : SettingsObject("MaterialList.CutList"),
      fixedLayout_(std::make_shared<CLFixedLayout>()),
      userDefined_(std::make_shared<CLUserDefined>()),
      summaryFile_(std::make_shared<CLSummaryFile>()) {}

MLCutList::~MLCutList() = default;

// Nine settings have a read number that differs from their write number, since the two orders are
// not the same: ActiveList is written at 2 but read at 9. The write numbers use 1 to 12 once each,
// so a new setting must fit into both sequences.
const ClassInfo& MLCutList::classInfo() const {
    static const SettingsClass info = SettingsClass::build<MLCutList>(kMLCutListClass, [](auto& c) {
        using C = MLCutList;
        constexpr bool no = false;
        constexpr ReadAs leading = ReadAs::LeadingSingle;
        c.children(ChildSearch::FirstDirectChild, ChildErrors::Contained);
        c.setting("ActiveList", &C::activeList_, {.write = 2, .read = 9});
        c.setting("CutPieceID", &C::cutPieceID_, {.write = 5, .read = 3});
        c.setting("CutPieceSequence", &C::cutPieceSequence_, {.write = 4, .read = 2});
        c.setting("DecimalInchOutput", &C::decimalInchOutput_, {.write = 6, .read = 4, .validated = no});
        c.setting("LengthToCL", &C::lengthToCL_, {.write = 7, .read = 5, .validated = no});
        c.setting("OffShoreAllowance", &C::offShoreAllowance_, {.write = 9, .read = 7, .readAs = leading});
        c.setting("OnShoreAllowance", &C::onShoreAllowance_, {.write = 8, .read = 6, .readAs = leading});
        c.setting("ShopWeldAllowance", &C::shopWeldAllowance_, {.write = 10, .read = 8, .readAs = leading});
        c.setting("UseWeldGapData", &C::useWeldGapData_, {.write = 11, .validated = no});
        c.setting("UseTangentData", &C::useTangentData_, {.write = 12, .validated = no});
        c.setting("Visible", &C::visible_, {.write = 1, .validated = no});
        c.child("FixedLayout", &C::fixedLayout_, {.element = "FIXED-LAYOUT", .position = 1});
        c.child("UserDefined", &C::userDefined_,
                {.element = "USER-DEFINED", .position = 2, .whenMissing = WhenMissing::ReadNone});
        c.child("SummaryFile", &C::summaryFile_,
                {.element = "SUMMARY-FILE", .position = 3, .whenMissing = WhenMissing::ReadNone});
        c.setting("IncludeAdditionalMaterial", &C::includeAdditionalMaterial_, {.write = 3, .read = 10});
    });
    return info;
}

// The file list is handed straight to the summary file; this class keeps no reference of its own.
void MLCutList::setReportFiles(const std::shared_ptr<ReportFiles>& reportFiles) {
    summaryFile_->AttachFileList(reportFiles);
}

// ---- Export ----

void MLCutList::AddOptionSwitches(SwitchArray& switches) const {
    // A hidden list sends its Visible switch in place of the piece sequence. The switches after
    // this choice are added in both cases.
    if (visible_)
        addSwitches<"CutPieceSequence">(*this, switches);
    else
        addSwitches<"Visible">(*this, switches);
    fixedLayout_->AddOptionSwitches(switches);
    addSwitches<"CutPieceID", "DecimalInchOutput", "LengthToCL">(*this, switches);
    addFactoredSwitches<"OnShoreAllowance", "OffShoreAllowance", "ShopWeldAllowance">(*this, switches);
    addSwitches<"IncludeAdditionalMaterial">(*this, switches);
}

void MLCutList::ExportMLD(ExportLines& lines) const {
    Globals::SetContext("+.", *this);
    // The layout name is compared in any letter case. Visibility and the active list govern this
    // block alone: the summary file below is exported for a hidden list or a fixed layout too.
    if (visible_ && text::upper(activeList_) == "USERDEFINED") userDefined_->ExportMLD(lines);
    summaryFile_->ExportMLD(lines);
}

// A gap-table row names only the gaps the data give; a row without any stays an empty line.
void MLCutList::ExportWDF(ExportLines& lines, const std::function<std::string()>& weldGaps) const {
    Globals::SetContext("+.", *this);
    // The flag is tested before the callback runs, so the host is not asked for data that would be
    // dropped. An empty answer writes nothing and is not an error.
    if (!useWeldGapData_) return;
    const std::string data = weldGaps();
    if (data.empty()) return;
    exportSection(lines, kWeldGapsFailed, 0, [&](std::vector<std::string>& section) {
        const xml::Document document = parsed(data);
        const xml::Element controls = first(document, "CONTROLS");
        // With none of these attributes present the header reads N.S. INCH, LENGTHS MM and
        // PIPE-ADJUSTMENT LOCAL.
        section = {"WELD-GAPS", "N.S. " + nominalUnits(controls), "LENGTHS " + attribute(controls, "LENGTH-UNITS", "MM"),
                   "PIPE-ADJUSTMENT " + attribute(controls, "PIPE-ADJUSTMENT", "LOCAL")};
        for (const xml::Element& list : document.root().selectNodes("//PIPING-SPEC-LIST")) {
            const std::vector<xml::Element> nodes = list.childNodes();
            // A list without child nodes gets neither of the two headings.
            if (nodes.empty()) continue;
            section.insert(section.end(), {"", "PIPING-SPEC-LIST"});
            // The element's own name is the value written here, without any prefix. Nodes without
            // a name are passed over, and the NS rows are kept for the gap table below.
            for (const xml::Element& node : nodes)
                if (!node.name().empty() && node.localName() != "NS") section.push_back(node.localName());
            section.insert(section.end(), {"", "GAP-TABLE"});
            for (const xml::Element& row : list.children("NS")) {
                std::string gaps;
                // The order of the gaps in a row comes from this list, not from the order of the
                // attributes in the data.
                for (const char* gap : {"WELDROOTGAP", "WELDSHRINKAGE", "CONNECTIONGAP", "CONNECTIONINSERTION"}) {
                    const std::string value = attribute(row, gap, "");
                    if (value.empty()) continue;
                    gaps += std::string(gap) + " " + value + " ";
                }
                // Every gap is added with a blank behind it, and this drops the last blank when
                // CONNECTIONINSERTION, the final name in the list, has a value. A row with only
                // WELDROOTGAP 2 keeps its blank at the end. The test also guarantees that gaps is
                // not empty when pop_back runs.
                if (!attribute(row, "CONNECTIONINSERTION", "").empty()) gaps.pop_back();
                section.push_back(gaps.empty() ? std::string()
                                               : "N.S.RANGE " + attribute(row, "MIN", "") + " " +
                                                     attribute(row, "MAX", "") + " " + gaps);
            }
        }
    });
}

// Elbow-conversion data of some hosts name the length units LENGTH-UNUTS, of others LENGTH-UNITS;
// both are read, the first when a document has both.
void MLCutList::ExportDDF(ExportLines& lines, const std::function<std::string()>& elbowConversion) const {
    Globals::SetContext("+.", *this);
    // As in ExportWDF, the callback runs only when the flag is set, and empty data write nothing.
    if (!useTangentData_) return;
    const std::string data = elbowConversion();
    if (data.empty()) return;
    // One advance follows this section, whereas the weld gaps ask for none; the room check counts
    // it as well.
    exportSection(lines, kBendLengthsFailed, 1, [&](std::vector<std::string>& section) {
        const xml::Document document = parsed(data);
        const xml::Element controls = first(document, "CONTROLS");
        const std::string lengthUnits = controls.hasAttribute("LENGTH-UNUTS")
                                            ? controls.attributeText("LENGTH-UNUTS")
                                            : attribute(controls, "LENGTH-UNITS", "MM");
        // Blanks around the value and its letter case do not matter. The result changes only the
        // keyword ADJACENT to ADJACENT-JOINED in the rows below, never a number.
        const bool joined = text::upper(text::trim(attribute(controls, "ADJACENT-JOINED", "NO"))) == "YES";
        section = {"STANDARD-BEND-LENGTHS", "N.S. " + nominalUnits(controls), "LENGTHS " + lengthUnits};
        // The table element is required: data without it fail the whole section, even when
        // CONTROLS is present.
        const xml::Element table = first(document, "STANDARD-BEND-LENGTHS");
        // Missing attributes fall back one by one, with an asterisk for an absent upper bound. A
        // row with just MIN 50 and TANGENT 100 becomes N.S.RANGE 50 * TANGENT 100 ADJACENT 0
        // SINGLE-ADD-ON 0.
        for (const xml::Element& row : table.children("NS"))
            section.push_back("N.S.RANGE " + attribute(row, "MIN", "0") + " " + attribute(row, "MAX", "*") +
                              " TANGENT " + attribute(row, "TANGENT", "0") + (joined ? " ADJACENT-JOINED " : " ADJACENT ") +
                              attribute(row, "ADJACENT", "0") + " SINGLE-ADD-ON " + attribute(row, "SINGLE-ADD-ON", "0"));
    });
}

}  // namespace kestrium
