/*
 * Reads the positions of texts on the drawing frame and adds them to the style. ReadPOS parses
 * each line into a compact record, has nameRecords look up the attribute names, and hands the
 * working document a function that prints the elements when they are wanted. ImportFrameTexts must
 * come after it: it walks the same records, builds one short-lived element at a time and passes it
 * to AddFrameText, which fills and adds a style member. The records are owned by the deferred
 * printing function; the importer itself holds only a weak reference to them.
 */
#include "import/PositionedTextImport.h"

#include "catalogue/FontHandler.h"
#include "catalogue/Globals.h"
#include "kestrium/settings/SettingsObject.h"
#include "import/clsImport.h"
#include "kestrium/platform/ComError.h"
#include "platform/Database.h"
#include "kestrium/platform/FileSystem.h"
#include "platform/Locale.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

#include <cstdlib>
#include <limits>
#include <map>

namespace kestrium {
namespace {

constexpr const char* kFrameText = "DFAttribute";
constexpr const char* kTableText = "DFTableAttribute";
// The largest value of three digits, which is the room a layer has in a combined colour and layer
// field.
constexpr int32_t kLargestBareLayer = 999;

// The text numbers the generator places on the frame from this file.
bool isPositionedTextNumber(int32_t number) {
    // All bounds are inclusive and all numbers negative: -8 and -19 pass, -7 and -20 do not. Text
    // without a number reads as 0 and fails as well.
    return number == -6 || (number >= -19 && number <= -8) || (number >= -29 && number <= -23) ||
           (number >= -45 && number <= -41) || (number >= -799 && number <= -600) || (number >= -999 && number <= -900);
}

// The generator's files are the same in every locale: a field is a plain number with a full stop.
const Locale& plainNumbers() {
    static const Locale plain;
    return plain;
}

// The number at the start of an attribute of a working element; 0 when it holds none.
double leadingNumber(const xml::Element& element, const char* name) {
    return text::valueOf(clsImport::GetAttribute(element, name, ""));
}

// That number taken to the nearest whole number (halves to even); overflow beyond 32 bits.
Variant wholeNumber(const xml::Element& element, const char* name) {
    return Variant(text::toLong(leadingNumber(element, name)));
}

}  // namespace

// Turns one line into a record, or returns nothing for a line that is not a positioned text. A
// number that does not fit 32 bits raises, which ReadPOS answers by skipping that line.
std::optional<PositionedTextImport::Record> PositionedTextImport::recordOf(const std::string& line, bool idfForm) {
    std::string used = text::trim(line);
    // Four characters are enough for the longest accepted number, such as -799.
    const int32_t number = text::toLong(text::valueOf(text::left(used, 4)));
    if (idfForm) {
        if (number != 3) return std::nullopt;
        // In the IDF form the leading 3 only marks the kind of line; it is cut off so that the
        // text number lands in field 0, as in the plain form.
        used = text::trim(text::mid(used, 2));
    } else if (!isPositionedTextNumber(number)) {
        return std::nullopt;
    }
    Record record;
    size_t next = 0;
    // Everything from an exclamation mark on is left out; without one, find returns npos and
    // substr keeps the whole line.
    for (const auto& piece : text::split(text::trim(used.substr(0, used.find('!'))), " ")) {
        if (next >= record.fields.size()) break;
        // A piece that is not a number is passed over without using up a field, so the numbers
        // after it move up.
        if (!plainNumbers().isNumber(piece)) continue;
        const int32_t value = text::toLong(plainNumbers().parseNumber(piece));
        // Fields 5 to 9 hold the spacings, the column and line counts and the direction, which
        // only a table has. One of them not being zero makes the record a table text.
        if (next >= 5 && next <= 9 && value != 0) record.table = true;
        // A line beginning "-6 100 200" puts -6 in field 0, 100 in field 1 (XPos) and 200 in field
        // 2 (YPos).
        record.fields[next++] = value;
    }
    return record;
}

PositionedTextImport::ColourAndLayer PositionedTextImport::splitColourAndLayer(int32_t field) {
    // No colour part: colour 0, and the field is the layer with its sign unchanged.
    if (field >= -kLargestBareLayer && field <= kLargestBareLayer) return {0, field};
    // The colour keeps its sign; the layer is the last three digits.
    return {field / 1000, std::abs(field % 1000)};
}

// Returns false only when the source as a whole could not be read. A missing source, refused lines
// and a failed name lookup all return true.
bool PositionedTextImport::ReadPOS() {
    importer_.log("");
    importer_.log(" +++ Reading Frame Text Positioning Data +++");
    // Dropped first, so that a read that fails or finds nothing cannot leave an earlier file's
    // records for ImportFrameTexts.
    texts_.reset();
    auto texts = std::make_shared<Texts>();
    skippedLines_ = 0;
    try {
        const std::string source = importer_.styleFileKind() == 1 ? importer_.currentStyleFile()
                                                                 : importer_.namedFile("POSITIONED-TEXT", "POS");
        if (source.empty()) return true;
        const bool idfForm =
            importer_.styleFileKind() == 1 && text::upper(fs::extension(importer_.currentStyleFile())) == "IDF";
        // Read line by line: only the records are kept, never the file's lines.
        const clsImport::LineSource lines = importer_.linesOf(source);
        std::string line;
        // Counts every line, including those that hold no record, so the number in a message
        // matches the line in the file.
        for (size_t number = 1; lines(line); ++number) {
            try {
                if (auto record = recordOf(line, idfForm)) texts->records.push_back(*record);
            } catch (const ComError& error) {
                // One line the generator could not have written costs that line, not the file.
                ++skippedLines_;
                importer_.refuse("\t*** Error reading POS ( " + clsImport::ErrorText(error) + " ) : line " +
                              std::to_string(number) + " skipped");
            }
        }
    } catch (const ComError& error) {
        importer_.log("\t*** Error reading POS ( " + clsImport::ErrorText(error) + " )");
        return false;
    }
    try {
        nameRecords(*texts);
    } catch (const ComError& error) {
        // What was named stays and is imported.
        importer_.refuse("\t*** Error creating Style XML ( " + clsImport::ErrorText(error) + " ) ");
    }
    // Nothing to print or import: texts_ stays empty and no printing is deferred.
    if (texts->records.empty()) return true;
    // Growing the vector can leave spare capacity, and the records stay in memory until the
    // deferred printing function is gone.
    texts->records.shrink_to_fit();
    // The function below captures the shared pointer and so keeps the records alive; texts_ can be
    // locked only as long as that function exists.
    texts_ = texts;
    importer_.deferChildren("POS", [texts](const clsImport::Printer& out) {
        forEachElement(*texts, std::nullopt, [&out](const xml::Element& made) { made.print(out); });
    });
    return true;
}

// Fills nameOf in parallel with records: nameOf[i] is the index in names of the name for record i.
// Each distinct name is stored once, however many records use it.
void PositionedTextImport::nameRecords(Texts& texts) {
    texts.nameOf.reserve(texts.records.size());
    try {
        const auto frameNames = apartment().connection("catalogue").execute(
            "Select VortanAttributeName, TextID from AttMapValidation Where DrawingFrame");
        importer_.workingDocument().root().appendChild("POS");
        std::map<std::string, uint32_t> known;
        for (const auto& record : texts.records) {
            const int32_t number = record.fields[0];
            frameNames->setFilter("TextID = " + text::formatInteger(number));
            // A number the catalogue does not know still gets a name, for example "UnknownID =
            // -650", so its record keeps its place.
            const std::string name = frameNames->isEOF() ? "UnknownID = " + text::formatInteger(number)
                                                         : textOrEmpty(frameNames->field("VortanAttributeName"));
            frameNames->clearFilter();
            // The index offered is the one the name would get if new. For a repeated name emplace
            // changes nothing and returns the existing entry, so the earlier index is used.
            const auto [at, added] = known.emplace(name, static_cast<uint32_t>(texts.names.size()));
            if (added) texts.names.push_back(name);
            texts.nameOf.push_back(at->second);
        }
    } catch (const ComError&) {
        // Cuts off the records that got no name, which keeps both vectors the same length;
        // makeElement indexes one by the other.
        texts.records.resize(texts.nameOf.size());
        throw;
    }
}

// Builds the element with the numbers as the file gave them; units and the combined layer field
// are converted later, in AddFrameText. The element name carries the table flag from there on.
xml::Element PositionedTextImport::makeElement(xml::Element& holder, const Texts& texts, size_t index) {
    const Record& record = texts.records[index];
    const auto& f = record.fields;
    xml::Element text = holder.appendChild(record.table ? kTableText : kFrameText);
    if (record.table) {
        text.setAttribute("XSpacing", Variant(f[5]));
        text.setAttribute("YSpacing", Variant(f[6]));
        text.setAttribute("ColumnsNumber", Variant(f[7]));
        text.setAttribute("LinesNumber", Variant(f[8]));
        text.setAttribute("Direction", Variant(f[9]));
    }
    // Checked before the narrowing cast: 40000 does not fit 16 bits and would turn into another
    // font's number, so it gets an empty font name.
    const bool fontNumberFits = f[14] >= std::numeric_limits<int16_t>::min() && f[14] <= std::numeric_limits<int16_t>::max();
    text.setAttribute("AttributeName", Variant(texts.names[texts.nameOf[index]]));
    text.setAttribute("XPos", Variant(f[1]));
    text.setAttribute("YPos", Variant(f[2]));
    text.setAttribute("CharWidth", Variant(f[3]));
    text.setAttribute("CharHeight", Variant(f[4]));
    text.setAttribute("Justification", Variant(f[10] == 0 ? "Left" : "Right"));
    text.setAttribute("RotationAngle", Variant(f[11]));
    text.setAttribute("Layer", Variant(f[12]));
    text.setAttribute("TextWeight", Variant(f[13]));
    text.setAttribute("Font", Variant(fontNumberFits ? fontHandler()->FontDescription(static_cast<int16_t>(f[14])) : ""));
    text.setAttribute("Barcode", Variant(f[15]));
    text.setAttribute("TruncationLength", Variant(f[16]));
    return text;
}

// Passes each record's element to the callback in file order; without a value for table both kinds
// are passed.
void PositionedTextImport::forEachElement(const Texts& texts, std::optional<bool> table,
                                          const std::function<void(const xml::Element&)>& each) {
    // A scratch document with one element at a time keeps memory flat for long files. The callback
    // must finish with the element before it returns, as it is removed right after.
    xml::Document scratch;
    scratch.loadXml("<POS/>");
    xml::Element holder = scratch.root();
    for (size_t i = 0; i < texts.records.size(); ++i) {
        if (table && texts.records[i].table != *table) continue;
        const xml::Element text = makeElement(holder, texts, i);
        each(text);
        holder.removeChild(text);
    }
}

// Returns true even when some texts fail; failures are counted and show up in counts.
bool PositionedTextImport::ImportFrameTexts() {
    frameTextsAdded_ = tableTextsAdded_ = failed_ = 0;
    // Empty when ReadPOS kept no records or when the function that owns them has been released;
    // either way there is nothing to add.
    const std::shared_ptr<const Texts> texts = texts_.lock();
    if (!texts) return true;
    // Every frame text first, then every table text, each in file order.
    for (const bool table : {false, true}) {
        forEachElement(*texts, table, [&](const xml::Element& element) {
            if (!AddFrameText(element))
                ++failed_;
            else
                ++(table ? tableTextsAdded_ : frameTextsAdded_);
        });
    }
    return true;
}

// Combines the totals of the last import with the lines ReadPOS skipped, which are mentioned only
// if there were some.
std::string PositionedTextImport::counts() const {
    return std::to_string(frameTextsAdded_) + " frame texts and " + std::to_string(tableTextsAdded_) +
           " table texts added, " + std::to_string(failed_) + " failed" +
           (skippedLines_ == 0 ? "" : "; lines passed over: " + std::to_string(skippedLines_));
}

bool PositionedTextImport::AddFrameText(const xml::Element& element) {
    const std::string kind = element.name();
    const bool table = kind == kTableText;
    importer_.log("\tAdding " + element.xml());
    bool isCollection = false;
    const ObjectRef collection =
        importer_.GetObjectByPath(table ? "Supplementary.TableAttributes" : "DrawingFrame.Attributes", isCollection);
    if (!collection) {
        importer_.refuseLogged();
        return false;
    }
    try {
        // The member is filled completely before AddMember is called, so an error in any property
        // means it is not added at all.
        const ObjectRef member = collection->invoke("GetMemberObject").toObject();
        const auto settings = std::dynamic_pointer_cast<SettingsObject>(member);
        // Divides the file's number by the unit factor of the setting: a factor of 100 would turn
        // 250 into 2.5. The factor is looked up by attribute id, or by the plain name if the
        // member is not a SettingsObject.
        const auto scaled = [&](const char* name) {
            const std::string attributeId = settings ? settings->attributeId(name) : std::string(name);
            return Variant(leadingNumber(element, name) / Globals::UnitFactor(attributeId));
        };
        if (table) {
            member->setProperty("XSpacing", scaled("XSpacing"));
            member->setProperty("YSpacing", scaled("YSpacing"));
            member->setProperty("ColumnsNumber", wholeNumber(element, "ColumnsNumber"));
            member->setProperty("LinesNumber", wholeNumber(element, "LinesNumber"));
            // The export writes the direction flag 1 for VERTICAL only.
            member->setProperty("Direction", Variant(leadingNumber(element, "Direction") != 0 ? "VERTICAL" : "HORIZONTAL"));
        }
        member->setProperty("AttributeName", Variant(clsImport::GetAttribute(element, "AttributeName", "")));
        member->setProperty("Barcode", wholeNumber(element, "Barcode"));
        member->setProperty("CharHeight", scaled("CharHeight"));
        member->setProperty("CharWidth", scaled("CharWidth"));
        member->setProperty("Font", Variant(clsImport::GetAttribute(element, "Font", "")));
        member->setProperty("Justification", Variant(clsImport::GetAttribute(element, "Justification", "")));
        // One field of the file sets two properties: 3012 becomes layer 12 and colour 3.
        const ColourAndLayer colourAndLayer = splitColourAndLayer(text::toLong(leadingNumber(element, "Layer")));
        member->setProperty("Layer", Variant(colourAndLayer.layer));
        member->setProperty("Colour", Variant(colourAndLayer.colour));
        // The table's export scales its rotation like its positions; the frame's writes it as it is.
        member->setProperty("RotationAngle", table ? scaled("RotationAngle") : wholeNumber(element, "RotationAngle"));
        member->setProperty("TextWeight", wholeNumber(element, "TextWeight"));
        member->setProperty("TruncationLength", wholeNumber(element, "TruncationLength"));
        member->setProperty("XPos", scaled("XPos"));
        member->setProperty("YPos", scaled("YPos"));
        if (!importer_.AddMember(collection, member)) {
            importer_.refuseLogged();
            return false;
        }
    } catch (const ComError& error) {
        // The error costs this one text; ImportFrameTexts counts it and goes on with the next.
        importer_.refuse("\t*** Error adding " + kind + " : ( " + clsImport::ErrorText(error) + " )");
        return false;
    }
    importer_.log("\t" + kind + " added OK");
    return true;
}

}  // namespace kestrium
