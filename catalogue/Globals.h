// The apartment's state (see Apartment), and the helpers that every contributor to an export
// shares: appending a text block or a column list to a line buffer, writing a buffer to a
// generator file, the export code of a generator attribute, the export context, the unit factor
// rule, a trailing separator and the locale's decimal separator.
#pragma once

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Apartment.h"
#include "kestrium/platform/Variant.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium {

class Dispatch;
class FileBatch;
class FontHandler;

// The apartment's font table and Validation row (see Apartment), for the many callers that need
// nothing else of it.
std::shared_ptr<FontHandler> fontHandler();
db::Recordset& validationRow(std::string_view attributeID);

// A catalogue value as text, "" for Null (and Empty).
std::string textOrEmpty(const Variant& value);

namespace Globals {

// Appends the lines of a text block, then advances once more so that one empty line follows it.
// CR LF, a lone LF and a lone CR each end a line; a break at the very end gives no extra line and
// an empty text gives none at all. With `markBlank`, an empty line is written as 'BLANK' (in
// single quotes), which the generator reads as a line that is meant to be empty.
void AddTextLines(std::string_view text, ExportLines& lines, bool markBlank);
// The lines of a text as a line-by-line reader gives them: CR LF, a lone LF and a lone CR each end
// a line, and a break at the very end gives no extra line.
std::vector<std::string> SplitLines(std::string_view text);

// The one writer of generator files: lines 1 to count, Windows-1252, each ended by CR LF, the old
// file replaced atomically (a read-only one too, the new file keeping the old one's permission
// bits, as every generator file does); True when a file was written. With a count of 0 or less any
// old file is deleted and the result is False. An old file under another spelling of the name goes
// once the new one is in place. A file that cannot be deleted or written raises the
// runtime's file error, so that the export reports it instead of taking it for an empty file.
bool WriteLinesToFile(const std::string& path, const ExportLines& lines);
// The same file added to `batch` instead, to be written with the batch's other files as a whole;
// a file that WriteLinesToFile would delete is removed then. True when a file is to be written.
// What WriteLinesToFile refuses before it writes (the count beyond the capacity, a folder in the
// file's place) is refused here at once.
bool StageLinesToFile(FileBatch& batch, const std::string& path, const ExportLines& lines);

// ATTRIBUTEn (any letter case) becomes -600 - n below 100 and -800 - n from 100 on; any other
// name is returned unchanged. A rest that is no number raises type mismatch (13).
std::string AttributeCode(std::string_view name);

// The export context becomes prefix & the object's class name; a prefix that begins with "+"
// extends the context instead (its "+" dropped), so the context names the file and the chain of
// classes being written.
void SetContext(std::string_view prefix, const Dispatch& object);

// value times the setting's unit factor, rounded to `decimals` places (halves to even). For a
// Single setting with decimals, the result is the text of that number with a full stop; otherwise
// the number itself. Any failure gives back the value unchanged, except a catalogue that cannot be
// read, whose error is raised.
Variant ApplyFactor(const Variant& value, const std::string& attributeId, int16_t decimals);
// The unit factor ApplyFactor multiplies the setting's values by: the catalogue's Factor, 1 when
// the catalogue has no row for the setting or gives no factor. A reader of the generator's files
// divides by it, so that what the export wrote comes back as it was.
float UnitFactor(const std::string& attributeId);

// The path with a separator appended unless it already ends with one ("\" or "/"); "" gives the
// separator alone.
std::string AddBackslash(std::string_view path);

// The locale's decimal separator, taken on the first call in the apartment and kept; an empty
// separator raises invalid argument (5).
std::string DecimalSeparator();

}  // namespace Globals

}  // namespace kestrium
