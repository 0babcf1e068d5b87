/*
 * Reads the numbered texts from the legacy style in one step and adds them to the target style in
 * a later one. ReadALT collects the lines that textLine accepts and gives the list to a callback
 * that prints the ATEXT elements when the working document asks for them. That callback owns the
 * list and texts_ only watches it, so ImportATexts finds texts only after a successful ReadALT and
 * while the callback still exists.
 */
#include "import/AlternativeTextImport.h"

#include "import/clsImport.h"
#include "kestrium/AlternativeTexts.h"
#include "kestrium/Style.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/Text.h"
#include "platform/TextFile.h"

namespace kestrium {
namespace {

// Both ranges include their ends. Zero, the value of a text without a number, lies outside them,
// which is how header lines drop out.
bool isTextNumber(int32_t number) { return (number >= -599 && number <= -200) || (number >= -899 && number <= -800); }

}  // namespace

// The number is read from the first four characters only, so a text that starts with a digit
// right after the number ("-2501st") keeps that digit.
std::optional<AlternativeTextImport::TextLine> AlternativeTextImport::textLine(const std::string& line) {
    const std::string trimmed = text::trim(line);
    const int32_t number = text::toLong(text::valueOf(text::left(trimmed, 4)));
    if (!isTextNumber(number)) return std::nullopt;
    // Both ranges fit int16_t, so the cast loses nothing. Each accepted number fills the four
    // characters, and mid counts from one: "-250  Bolt" gives -250 and "Bolt".
    return TextLine{static_cast<int16_t>(number), text::trim(text::mid(trimmed, 5))};
}

bool AlternativeTextImport::ReadALT() {
    importer_.log("");
    importer_.log(" +++ Reading Alternative Text Data +++");
    // Forgets the previous file first, so that a failed read cannot leave its texts to be
    // imported.
    texts_.reset();
    try {
        const std::string source = importer_.styleFileKind() == 1 ? importer_.currentStyleFile()
                                                                 : importer_.namedFile("ALTERNATIVE-TEXT", "ALT");
        if (source.empty()) return true;
        // Read line by line: only the texts are kept, never the file's lines.
        auto texts = std::make_shared<Texts>();
        const clsImport::LineSource lines = importer_.linesOf(source);
        for (std::string line; lines(line);)
            if (auto found = textLine(line)) texts->push_back(std::move(*found));
        // Added only after the whole file has been read, so a read error leaves no ALT element
        // behind.
        importer_.workingDocument().root().appendChild("ALT");
        if (texts->empty()) return true;
        texts->shrink_to_fit();
        texts_ = texts;
        // The copied shared pointer keeps the texts alive after this method returns. Each element
        // is removed once printed, so the scratch document holds one at a time.
        importer_.deferChildren("ALT", [texts](const clsImport::Printer& out) {
            xml::Document scratch;
            scratch.loadXml("<ALT/>");
            xml::Element holder = scratch.root();
            for (const TextLine& found : *texts) {
                xml::Element atext = holder.appendChild("ATEXT");
                atext.setAttribute("N", Variant(found.number));
                atext.setAttribute("TEXT", Variant(found.text));
                atext.print(out);
                holder.removeChild(atext);
            }
        });
        return true;
    } catch (const ComError& error) {
        importer_.log("Error reading ALT :" + clsImport::ErrorText(error));
        return false;
    }
}

bool AlternativeTextImport::ImportATexts() {
    // Reset before the early return, so that counts() reports zeros when there was nothing to
    // import.
    added_ = failed_ = 0;
    const std::shared_ptr<const Texts> texts = texts_.lock();
    if (!texts) return true;
    for (const TextLine& found : *texts) ++(AddAText(found.number, found.text) ? added_ : failed_);
    return true;
}

std::string AlternativeTextImport::counts() const {
    return std::to_string(added_) + " added, " + std::to_string(failed_) + " failed";
}

bool AlternativeTextImport::AddAText(int16_t number, const std::string& wording) {
    const std::string shown = text::formatInteger(number) + " = " + wording;
    try {
        importer_.TargetStyle()->AlternativeTexts()->Add(number, wording);
    } catch (const ComError& error) {
        importer_.refuse("\t*** Error adding ATEXT " + shown + " : ( " + clsImport::ErrorText(error) + " )");
        return false;
    }
    importer_.log("\tAdded new ATEXT ( " + shown + " )");
    return true;
}

}  // namespace kestrium
