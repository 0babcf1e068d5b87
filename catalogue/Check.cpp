#include "kestrium/Check.h"

#include "catalogue/FileAccess.h"
#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/catalogue/Messages.h"
#include "kestrium/catalogue/OptionSwitch.h"
#include "kestrium/platform/Environment.h"
#include "kestrium/platform/FileSystem.h"
#include "kestrium/platform/Text.h"

#include <algorithm>
#include <utility>

namespace kestrium {
namespace {

constexpr const char* kClassName = "Check";
constexpr const char* kListSeparator = "\\";
constexpr const char* kStyleMacro = "$STYLE$";
constexpr const char* kPropertyMacro = "$PROPERTY$";

// The format conversions read the two format codes out of the switch that the generator gets them
// in: the output format in digits 1 to 3 and the template format in digits 4 to 6.
constexpr int16_t kFormatSwitch = 71;
constexpr const char* kOutputFormatID = "Drawing.Controls.OutputFormat";
constexpr const char* kTemplateFormatID = "DrawingFrame.TemplateFormat";
// The output code of a frame without a template, and of a template extension that no format has.
constexpr int32_t kOutputCodeWithoutTemplate = 4;

// Kind words: the first entry of a value list that says what kind of value the setting holds.
constexpr std::pair<const char*, ValidValuesReturn> kKindWords[] = {
    {"Load Layers from Object", CfgValidLayers}, {"Existing File", CfgExistingFile},
    {"FILE", CfgFile},                           {"Existing Folder", CfgExistingFolder},
    {"Cell Library", CfgCellLibrary},            {"Rich Text", CfgRichText},
    {"XML", CfgXML},                             {"Load File From Path", CfgLoadFromPath},
};

constexpr const char* kLoadDefinitionList = "Load DefinitionList Table";
constexpr const char* kLoadAtextDefaults = "Load AtextDefaults Table";
constexpr const char* kLoadDataFiles = "Load DataFile Table";
constexpr const char* kLoadReportFiles = "Load ReportFile Table";
constexpr const char* kLoadFontList = "Load FontList";
// Followed by one separator character and the name of a domain column of AttMapValidation.
constexpr const char* kLoadAttributes = "Load Attributes";
constexpr size_t kAttributeColumnStart = 17;

db::Recordset& catalogueRows(CatalogueTable which) { return apartment().rows(which); }

db::Connection& catalogueConnection() { return apartment().connection(); }

std::string quoted(const std::string& value) { return db::quotedText(value); }

// Clears the Validation filter when the operation that set it ends, however it ends: the lookups
// by bookmark that follow rely on every row being visible.
class ValidationFilter {
public:
    ValidationFilter(db::Recordset& rows, std::string_view criteria) : rows_(rows) { rows_.setFilter(criteria); }
    ~ValidationFilter() {
        try {
            rows_.clearFilter();
        } catch (const ComError&) {
            // A closed recordset has no filter left to clear.
        }
    }
    ValidationFilter(const ValidationFilter&) = delete;
    ValidationFilter& operator=(const ValidationFilter&) = delete;

private:
    db::Recordset& rows_;
};

// Every value of a column from the cursor's row to the end, joined.
std::string joinColumn(db::Recordset& rows, std::string_view column, std::string_view separator) {
    std::string joined;
    if (rows.RecordCount() == 0) return joined;
    bool first = true;
    for (rows.MoveFirst(); !rows.isEOF(); rows.MoveNext()) {
        if (!first) joined += separator;
        joined += textOrEmpty(rows.field(column));
        first = false;
    }
    return joined;
}

// A value as the texts of the error messages show it ("" for Null, like the runtime's "&").
std::string displayText(const Variant& value) {
    if (value.isNull() || value.isEmpty()) return {};
    if (value.isObject()) return value.typeName();
    return text::escapeControls(value.toString());
}

// On Linux a backslash in a path text written on Windows is a separator for us, so a value such as
// "$STYLE$\Title.txt" is tested as "<style folder>/Title.txt".

// ---- value lists ----

// "A\\B\" gives A, "", B: an empty entry between or before separators stays, a trailing separator
// adds nothing.
void appendListEntries(const std::string& listText, std::vector<std::string>& list) {
    auto entries = text::split(listText, kListSeparator);
    if (!entries.empty() && entries.back().empty()) entries.pop_back();
    for (auto& entry : entries) list.push_back(std::move(entry));
}

// The text without the blanks around it, as a view into it (no copy: this runs on every
// validation of a listed value).
std::string_view withoutBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The list's first entry as the directive and kind-word tests see it. An empty list cannot be
// tested: the value list is then unusable (22002).
std::string_view leadingEntry(const std::vector<std::string>& list) {
    if (list.empty()) raiseRuntime(RuntimeError::SubscriptOutOfRange);
    return withoutBlanks(list.front());
}

bool startsWithDirective(const std::vector<std::string>& list, std::string_view directive) {
    return text::iequals(leadingEntry(list), directive);
}

void appendColumn(db::Recordset& rows, std::string_view column, std::vector<std::string>& list) {
    for (; !rows.isEOF(); rows.MoveNext()) list.push_back(textOrEmpty(rows.field(column)));
}

void dropDirective(std::vector<std::string>& list) { list.erase(list.begin()); }

void loadDefinitionList(std::vector<std::string>& list) {
    auto& rows = catalogueRows(CatalogueTable::DefinitionList);
    rows.clearFilter();
    rows.MoveFirst();
    dropDirective(list);
    appendColumn(rows, "AppliesTo", list);
}

// The whole column of a statement's result; a result without rows is a fault of the value list.
void loadQueryColumn(const std::string& statement, std::string_view column, std::vector<std::string>& list) {
    auto rows = catalogueConnection().execute(statement);
    rows->MoveFirst();
    dropDirective(list);
    appendColumn(*rows, column, list);
    rows->close();
}

// The file-list keywords of the data or report files. The filter stays set for the next user.
void loadFileKeywords(std::string_view criteria, std::vector<std::string>& list) {
    auto& rows = catalogueRows(CatalogueTable::SupplementaryFiles);
    rows.setFilter(criteria);
    dropDirective(list);
    if (rows.RecordCount() == 0) return;
    rows.MoveFirst();
    appendColumn(rows, "FLSName", list);
}

// The domain column named after "Load Attributes", as the table spells it. The name comes from
// catalogue data, so it goes into the statement only once the table is known to have the column.
std::string attributeDomainColumn(std::string_view directive) {
    const std::string wanted = text::mid(directive, kAttributeColumnStart);
    for (const auto& column : catalogueConnection().columns("AttMapValidation"))
        if (!wanted.empty() && text::iequals(column, wanted)) return column;
    raiseRuntime(RuntimeError::InvalidArgument, wanted);
}

// Each directive is tested on the first entry as the steps before it left it. The loaded values are
// appended, so the entries that followed a directive come to the front: a directive may be followed
// by a kind word.
void expandDirectives(std::vector<std::string>& list) {
    if (startsWithDirective(list, kLoadDefinitionList)) loadDefinitionList(list);
    if (startsWithDirective(list, kLoadAtextDefaults))
        loadQueryColumn("SELECT * FROM AtextDefaults ORDER BY VORTANTextID DESC", "VORTANTextID", list);
    if (startsWithDirective(list, kLoadDataFiles)) loadFileKeywords("DataFile=True", list);
    if (startsWithDirective(list, kLoadReportFiles)) loadFileKeywords("ReportFile = True", list);
    if (startsWithDirective(list, kLoadFontList)) fontHandler()->LoadFontList(list);
    const std::string first(leadingEntry(list));
    if (text::istartsWith(first, kLoadAttributes)) {
        const std::string column = attributeDomainColumn(first);
        loadQueryColumn("SELECT * FROM AttMapValidation WHERE [" + column + "] = True ORDER BY TextID",
                        "VortanAttributeName", list);
    }
}

// The kind that a kind word at the front of the list gives (the word is removed), if any.
std::optional<ValidValuesReturn> takeKindWord(std::vector<std::string>& list) {
    const std::string_view first = leadingEntry(list);
    for (const auto& [word, kind] : kKindWords) {
        if (!text::iequals(first, word)) continue;
        dropDirective(list);
        return kind;
    }
    return std::nullopt;
}

// Steps of ValidValues whose failures are catalogue faults (22002); nullopt when the list is an
// option list to be checked for its length.
std::optional<ValidValuesReturn> readValueRule(const std::string& id, Variant& min, Variant& max,
                                               std::vector<std::string>& list, bool& canValidate) {
    auto& row = validationRow(id);
    const bool isBoolean = textOrEmpty(row.field("DataType")) == "Boolean";
    const Variant tested = row.field("CanValidate");
    canValidate = !tested.isNull() && tested.toBoolean();
    // A Boolean setting gets its bounds and list even when it is not tested.
    if (!isBoolean && !canValidate) return CfgNotValidatable;
    min = row.field("MinValue");
    max = row.field("MaxValue");
    // An empty bound equals nothing, so a row with one is a range.
    if (!max.equals(min)) return CfgMaxMinValues;
    appendListEntries(row.field("ValidValues").toString(), list);
    expandDirectives(list);
    return takeKindWord(list);
}

// ---- formats ----

// The Formats rows under the criteria, on the first; nullptr when there is none. The filter stays
// set for the next user.
db::Recordset* findFormat(const std::string& criteria) {
    auto& rows = catalogueRows(CatalogueTable::Formats);
    rows.setFilter(criteria);
    if (rows.RecordCount() == 0) return nullptr;
    rows.MoveFirst();
    return &rows;
}

std::string decodeFormat(const char* attributeID, int32_t code) {
    auto& row = validationRow(attributeID);
    return OptionSwitch::DecodeValue(code, textOrEmpty(row.field("ValueMapping")),
                                     textOrEmpty(row.field("ValidValues")));
}

// The code that a format text has in its digit group of the format switch.
int16_t formatCode(const char* attributeID, const std::string& format, int16_t first, int16_t last) {
    auto switches = makeSwitchArray();
    OptionSwitch::AddValue(attributeID, Variant(format), switches);
    return OptionSwitch::GetDigits(switches, kFormatSwitch, first, last);
}

}  // namespace

const ClassInfo& Check::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Check>("Check", [](auto& c) {
        c.method("bValidate", &Check::bValidate);
        c.method("packString", &Check::packString);
        c.method("GetOptionSwitchForAttribute", &Check::optionSwitchByName);
        c.method("GetAttributesForOptionSwitch", &Check::attributesForOptionSwitchByName);
        c.method("ValidValues", &Check::validValuesByName);
        c.method("Description", &Check::descriptionByName);
        c.method("HelpString", &Check::helpStringByName);
        c.method("DataType", &Check::DataType);
        c.method("Factor", &Check::Factor);
        c.method("UnitsType", &Check::UnitsType);
        c.property("ValidateDBOnRead", &Check::ValidateDBOnRead, &Check::setValidateDBOnRead);
        c.method("GetFileProperty", &Check::GetFileProperty);
        c.method("GetPositionsForOptionSwitch", &Check::GetPositionsForOptionSwitch);
        c.method("PropertyForFileSection", &Check::PropertyForFileSection);
        c.method("SectionsForFile", &Check::SectionsForFile);
        c.method("FLSNameFromRecNo", &Check::FLSNameFromRecNo);
        c.method("CanWriteToFile", &Check::CanWriteToFile);
        c.method("CanWriteToFolder", &Check::CanWriteToFolder);
    });
    return info;
}

// ---- validation ----

bool Check::bValidate(const std::string& strattributeID, const Variant& varValue) const {
    if (!ValidationEnabled()) return true;
    if (!CanValidate(strattributeID)) return true;

    const std::string dataType = DataType(strattributeID);
    Variant value;
    if (dataType == "Integer")
        value = varValue.toInteger();
    else if (dataType == "Boolean")
        value = varValue.toBoolean();
    else if (dataType == "String")
        value = varValue.toString();
    else if (dataType == "Single")
        value = varValue.toSingle();
    else if (dataType == "Long")
        value = varValue.toLong();
    else
        raiseMessage(22003, kClassName, strattributeID + ": " + displayText(varValue));

    Variant min;
    Variant max;
    std::vector<std::string> list;
    const ValidValuesReturn kind = ValidValues(strattributeID, min, max, list);
    if (passesRule(kind, value, min, max, list)) return true;
    raiseMessage(22000, kClassName, strattributeID + ": " + displayText(value));
}

bool Check::passesRule(ValidValuesReturn kind, const Variant& value, const Variant& min, const Variant& max,
                       const std::vector<std::string>& list) const {
    switch (kind) {
    case CfgMaxMinValues: {
        if (min.isNull() || max.isNull()) return false;
        // A Single value is compared with bounds of its own precision, so that the bound itself
        // (0.1 stored as a Double) is inside the range.
        if (value.type() == Variant::Type::Single) {
            const float number = value.toSingle();
            return min.toSingle() <= number && number <= max.toSingle();
        }
        const double number = value.toDouble();
        return min.toDouble() <= number && number <= max.toDouble();
    }
    case CfgOptionList: {
        const std::string valueText = value.toString();
        if (text::trim(valueText).empty()) return true;
        return std::find(list.begin(), list.end(), valueText) != list.end();
    }
    case CfgExistingFile: return fs::fileExists(styleMacroPath(value.toString()));
    case CfgExistingFolder: {
        // Only the folder the value would lie in must exist; the value's own last level need not.
        const std::string parent = fs::parentFolder(styleMacroPath(value.toString()));
        return !parent.empty() && fs::folderExists(parent);
    }
    case CfgCellLibrary: {
        const std::string path = value.toString();
        const std::string native = fs::nativeSeparators(path);
        if (text::iequals(fs::extension(path), "CEL") && fs::fileExists(native)) return true;
        return fs::folderExists(native);
    }
    default: return true;
    }
}

std::string Check::styleMacroPath(const std::string& value) const {
    return fs::nativeSeparators(text::replaceAll(value, kStyleMacro, stylePath_));
}

std::string Check::packString(const std::string& InString) const {
    std::string packed;
    packed.reserve(InString.size());
    for (char c : InString)
        if (c != ' ' && c != '\t') packed += c;
    return text::upper(packed);
}

// ---- option-switch questions ----

void Check::GetOptionSwitchForAttribute(const std::string& strattributeID, int32_t& OS, std::string& pos) const {
    try {
        auto& row = validationRow(strattributeID);
        const int32_t switchNumber = row.field("OptionSwitch").toLong();
        pos = row.field("Position").toString();
        OS = switchNumber;
    } catch (const ComError& error) {
        // A setting without a row, or a row without the columns, is the catalogue's fault (22002);
        // a catalogue that cannot be read is no such fault.
        if (catalogueUnreadable(error)) throw;
        raiseMessage(22002, kClassName, strattributeID);
    }
}

void Check::GetAttributesForOptionSwitch(int32_t OS, const std::string& pos, std::string& strAttributeIDs) const {
    auto& rows = catalogueRows(CatalogueTable::Validation);
    std::string criteria = "OptionSwitch = " + text::formatInteger(OS);
    if (!pos.empty()) criteria += " AND Position Like " + quoted("*" + pos + "*");
    ValidationFilter filter(rows, criteria);
    strAttributeIDs = joinColumn(rows, "AttributeName", ",");
}

std::string Check::GetPositionsForOptionSwitch(int32_t OS) const {
    auto& rows = catalogueRows(CatalogueTable::Validation);
    ValidationFilter filter(rows, "OptionSwitch = " + text::formatInteger(OS));
    return joinColumn(rows, "Position", ";");
}

// ---- value lists ----

ValidValuesReturn Check::ValidValues(const std::string& strattributeID, Variant& varMin, Variant& varMax,
                                     std::vector<std::string>& colValues) const {
    bool canValidate = false;
    std::optional<ValidValuesReturn> kind;
    try {
        kind = readValueRule(strattributeID, varMin, varMax, colValues, canValidate);
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;  // as for the option switch
        raiseMessage(22002, kClassName, strattributeID);
    }
    if (kind) return *kind;
    if (colValues.size() < 2 && canValidate) raiseMessage(22001, kClassName, strattributeID);
    return CfgOptionList;
}

// ---- descriptions ----

void Check::Description(const std::string& strattributeID, std::string& strDescription) const {
    try {
        strDescription = validationRow(strattributeID).field("Description").toString();
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        // A text for the host to show: a setting the catalogue does not hold, or holds without a
        // description, has none.
        strDescription.clear();
    }
}

void Check::HelpString(const std::string& strattributeID, std::string& strHelpString) const {
    try {
        const Variant topic = validationRow(strattributeID).field("HelpString");
        const auto parts = text::split(strattributeID, ".");
        if (parts.empty()) raiseRuntime(RuntimeError::SubscriptOutOfRange);
        const std::string& property = parts.back();
        if (!topic.isNull()) {
            strHelpString = text::replaceAll(topic.toString(), kPropertyMacro, property);
            return;
        }
        // No topic of its own: the page that the help file keeps for the property of that object.
        std::string folders;
        std::string prefix;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            folders += "/" + parts[i];
            prefix += parts[i] + "_";
        }
        strHelpString = "::/Styles/Detail" + folders + "/Object/" + prefix + "Object_" + property + ".htm";
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        strHelpString.clear();  // as for the description
    }
}

// ---- type cache ----

void Check::BuildTypeCache() const {
    if (typeCache_) return;
    // Before the start-up there is nothing to cache yet; the next question tries again rather than
    // keeping an empty cache for good.
    if (auto cache = apartment().typeCache()) typeCache_ = std::make_shared<const ValidationIndex>(std::move(*cache));
}

std::string Check::GetTypeInfo(const std::string& strattributeID, const std::string& itemName) const {
    BuildTypeCache();
    if (!typeCache_) return {};
    const ValidationIndex::TypeInfo* info = typeCache_->typesOf(strattributeID);
    if (!info) return {};
    const std::string_view item = withoutBlanks(itemName);
    if (text::iequals(item, "DataType")) return (*info)[0];
    if (text::iequals(item, "Factor")) return (*info)[1];
    if (text::iequals(item, "UnitsType")) return (*info)[2];
    return {};
}

std::string Check::DataType(const std::string& strattributeID) const { return GetTypeInfo(strattributeID, "DataType"); }

float Check::Factor(const std::string& strattributeID) const {
    try {
        const float factor = text::toSingle(text::valueOf(GetTypeInfo(strattributeID, "Factor")));
        return factor == 0 ? 1.0f : factor;
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        // A factor column that holds no number scales nothing, as an empty one does.
        return 1.0f;
    }
}

std::string Check::UnitsType(const std::string& strattributeID) const {
    return GetTypeInfo(strattributeID, "UnitsType");
}

// ---- validation switch ----

void Check::setValidateDBOnRead(bool value) { apartment().setValidateDBOnRead(value); }
bool Check::ValidateDBOnRead() const { return apartment().validateDBOnRead(); }
void Check::setValidationEnabled(bool value) { apartment().setValidateDBOnRead(value); }
bool Check::ValidationEnabled() const { return apartment().validateDBOnRead(); }

bool Check::CanValidate(const std::string& strattributeID) const {
    try {
        return validationRow(strattributeID).field("CanValidate").toBoolean();
    } catch (const ComError& error) {
        // A catalogue that cannot be read must not let every value pass as if none were tested.
        if (catalogueUnreadable(error)) throw;
        // No row, or no Boolean in the column: the catalogue asks for no test.
        return false;
    }
}

bool Check::InCatalogue(const std::string& strattributeID) const {
    return apartment().knowsAttribute(strattributeID);
}

Variant Check::CatalogueField(const std::string& strattributeID, const std::string& column) const {
    return validationRow(strattributeID).field(column);
}

bool Check::ValuesEqual(const std::string& dataType, const Variant& value1, const Variant& value2) const {
    if (dataType == "String") return packString(value1.toString()) == packString(value2.toString());
    return value1.equals(value2);
}

// ---- supplementary files ----

Variant Check::GetFileProperty(const std::string& FLSName, const std::string& strField) const {
    try {
        auto& rows = catalogueRows(CatalogueTable::SupplementaryFiles);
        rows.setFilter("FLSName = " + quoted(FLSName));
        if (rows.RecordCount() != 1) return Variant("");
        rows.MoveFirst();
        return rows.field(strField);
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        // Before the start-up, or for a column the table lacks, the host's question has no answer.
        return Variant("");
    }
}

// The keyword found once for an object and mode is kept with the rows it came from; other rows (a
// catalogue opened since) start afresh.
std::string Check::FLSNameForObject(const std::string& KSObject, bool appendFile) const {
    Apartment& state = apartment();
    try {
        auto& rows = state.rows(CatalogueTable::SupplementaryFiles);
        return knownAnswer(state.known().fileKeywords, {KSObject, appendFile}, [&] {
            rows.setFilter("KSObject = " + quoted(KSObject));
            const size_t count = rows.RecordCount();
            std::string keyword;
            if (count == 1) {
                rows.MoveFirst();
                keyword = rows.field("FLSName").toString();
            } else if (count > 1) {
                // An object with a row per append mode.
                for (rows.MoveFirst(); !rows.isEOF(); rows.MoveNext()) {
                    if (rows.field("AppendFile").toBoolean() != appendFile) continue;
                    keyword = rows.field("FLSName").toString();
                    break;
                }
            }
            return keyword;
        });
    } catch (const ComError& error) {
        // A file list written without the keywords it should hold would pass for a good one.
        if (catalogueUnreadable(error)) throw;
        // Before the start-up, or for a row without its columns, the object has no keyword.
        return {};
    }
}

// ---- formats ----

void Check::OutputFormatForTemplateFormat(const std::string& templateFormat, std::string& outputFormat,
                                          std::string& templateExtension) const {
    try {
        const int16_t templateCode = formatCode(kTemplateFormatID, templateFormat, 4, 6);
        int32_t outputCode = kOutputCodeWithoutTemplate;
        std::string extension;
        if (templateCode != 0) {
            outputCode = 0;
            if (auto* row = findFormat("TemplateFormat = " + text::formatInteger(templateCode))) {
                outputCode = row->field("OutputFormat").toLong();
                extension = textOrEmpty(row->field("TemplateExtension"));
            }
        }
        outputFormat = decodeFormat(kOutputFormatID, outputCode);
        templateExtension = extension;
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        // A format the catalogue cannot convert (no row, a mapping that is no number) has no
        // counterpart; the caller keeps what it had.
        outputFormat.clear();
        templateExtension.clear();
    }
}

void Check::TemplateFormatForOutputFormat(const std::string& outputFormat, std::string& templateFormat,
                                          std::string& templateExtension) const {
    try {
        const int16_t outputCode = formatCode(kOutputFormatID, outputFormat, 1, 3);
        int32_t templateCode = 0;
        std::string extension;
        if (auto* row = findFormat("OutputFormat = " + text::formatInteger(outputCode))) {
            templateCode = row->field("TemplateFormat").toLong();
            extension = textOrEmpty(row->field("TemplateExtension"));
        }
        templateFormat = decodeFormat(kTemplateFormatID, templateCode);
        templateExtension = extension;
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        templateFormat.clear();  // as for the other direction
        templateExtension.clear();
    }
}

bool Check::IsTemplateExtension(const std::string& templateExtension) const {
    if (templateExtension.empty()) return false;
    try {
        return findFormat("TemplateExtension = " + quoted(templateExtension)) != nullptr;
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        return false;  // before the start-up no extension names a template format
    }
}

void Check::FormatsForTemplateExtension(const std::string& templateExtension, std::string& templateFormat,
                                        std::string& outputFormat) const {
    try {
        // Every reading of a style with a template asks this, and the rows do not change under it.
        const auto& formats = knownAnswer(apartment().known().templateFormats, templateExtension, [&] {
            int32_t templateCode = 0;
            int32_t outputCode = kOutputCodeWithoutTemplate;
            if (auto* row = findFormat("TemplateExtension = " + quoted(templateExtension))) {
                templateCode = row->field("TemplateFormat").toLong();
                outputCode = row->field("OutputFormat").toLong();
            }
            return std::make_pair(decodeFormat(kTemplateFormatID, templateCode), decodeFormat(kOutputFormatID, outputCode));
        });
        templateFormat = formats.first;
        outputFormat = formats.second;
        importSettings_.reset();
    } catch (const ComError& error) {
        if (catalogueUnreadable(error)) throw;
        templateFormat.clear();  // as for the conversions above
        outputFormat.clear();
    }
}

// ---- keyword map ----

bool Check::LoadImportSettings() const {
    if (importSettings_) return true;
    try {
        const std::string path = fs::join(fs::join(env::componentFolder(), "Data"), "ImportSettings.xml");
        xml::Document document;
        if (!document.load(fs::resolve(path).value_or(path))) return false;
        importSettings_ = std::move(document);
        return true;
    } catch (const ComError&) {
        // The keyword map is optional: without it the questions about it answer "", and the next
        // question tries the file again.
        importSettings_.reset();
        return false;
    }
}

std::string Check::FLSNameFromRecNo(int32_t iRec) const {
    if (!LoadImportSettings()) return {};
    const std::string wanted = text::formatInteger(iRec);
    for (const auto& keyword : importSettings_->documentNode().selectNodes("//FILES/KEYWORD"))
        if (keyword.hasAttribute("IDF") && keyword.attributeText("IDF") == wanted) return keyword.attributeText("PCF");
    return {};
}

std::string Check::PropertyForFileSection(const std::string& strFile, const std::string& strSection) const {
    if (!LoadImportSettings()) return {};
    for (const auto& fileKind : importSettings_->root().children()) {
        if (fileKind.name() != strFile) continue;
        for (const auto& heading : fileKind.children("SECTION-HEADING"))
            if (heading.hasAttribute("TEXT") && heading.attributeText("TEXT") == strSection)
                return heading.attributeText("MAPTO");
    }
    return {};
}

std::string Check::SectionsForFile(const std::string& strFile) const {
    if (!LoadImportSettings()) return {};
    std::string sections;
    for (const auto& fileKind : importSettings_->root().children()) {
        if (fileKind.name() != strFile) continue;
        for (const auto& heading : fileKind.children("SECTION-HEADING")) sections += heading.attributeText("TEXT") + ";";
    }
    return sections;
}

// ---- write tests ----

bool mayReplaceFile(const std::string& path) {
    try {
        const std::string folder = fs::parentFolder(path);
        if (folder.empty()) return false;
        // A file that is there stands in a folder that is there.
        if (auto readOnly = fs::isReadOnlyFile(path)) return !*readOnly;
        return fs::folderExists(folder);
    } catch (const ComError&) {
        return false;  // a file that cannot even be looked at cannot be written either
    }
}

// A probe that fails for another reason than a refusal raises: an I/O error is no "no", and a
// caller that took it for one would go on as if the folder were read-only.
bool Check::CanWriteToFile(const std::string& strFilePath) const {
    return mayReplaceFile(strFilePath) && fs::canCreateFileIn(fs::parentFolder(strFilePath));
}

bool Check::CanWriteToFolder(const std::string& strFolderPath) const {
    return fs::folderExists(strFolderPath) && fs::canCreateFileIn(strFolderPath);
}

// ---- access by name ----

std::string Check::descriptionByName(const std::string& strattributeID) const {
    std::string description;
    Description(strattributeID, description);
    return description;
}

std::string Check::helpStringByName(const std::string& strattributeID) const {
    std::string topic;
    HelpString(strattributeID, topic);
    return topic;
}

int32_t Check::optionSwitchByName(const std::string& strattributeID) const {
    int32_t switchNumber = 0;
    std::string position;
    GetOptionSwitchForAttribute(strattributeID, switchNumber, position);
    return switchNumber;
}

std::string Check::attributesForOptionSwitchByName(int32_t OS, const std::string& pos) const {
    std::string ids;
    GetAttributesForOptionSwitch(OS, pos, ids);
    return ids;
}

int32_t Check::validValuesByName(const std::string& strattributeID) const {
    Variant min;
    Variant max;
    std::vector<std::string> list;
    return ValidValues(strattributeID, min, max, list);
}

}  // namespace kestrium
