// State that exists once per apartment (one host thread using the component): the catalogue
// connection with its six loaded tables and two row indexes, the object model's own Check, the
// font table, the folders settled at start-up, the validation switch and the export context.
// Everything starts empty, is made by the start-up or on first use, and lives until the thread
// ends; nothing is locked because only the owning thread touches it.
//
// The module also holds the helpers that every contributor to an export shares: appending a text
// block or a column list to a line buffer, writing a buffer to a generator file, the export code
// of a generator attribute, the export context, the unit factor rule, a trailing separator and
// the locale's decimal separator.
#pragma once

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/ValidationIndex.h"
#include "platform/Database.h"
#include "kestrium/platform/KeyedList.h"
#include "kestrium/platform/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrium {

class AttributeMap;
class Check;
class Dispatch;
class FontHandler;
class TextColumn;

struct Apartment {
    std::shared_ptr<Check> check;              // the object model's own Check (g_Check)
    std::shared_ptr<FontHandler> fontHandler;  // loaded from the font file on first use

    std::shared_ptr<db::Connection> connection;
    std::string catalogueFile;  // the path the connection was opened on
    std::shared_ptr<db::Recordset> validation;
    std::shared_ptr<db::Recordset> atextDefaults;
    std::shared_ptr<db::Recordset> definitionList;
    std::shared_ptr<db::Recordset> attMapValidation;
    std::shared_ptr<db::Recordset> supplementaryFiles;
    std::shared_ptr<db::Recordset> formats;
    ValidationIndex validationIndex;                     // by AttributeName, with the type columns
    KeyedList<db::Recordset::Bookmark> attMapIndex;      // by VortanAttributeName
    // The file-list keywords already found, by KSObject and append mode, and the SupplementaryFiles
    // rows they were found in: reading a style asks for the same few again and again.
    std::weak_ptr<db::Recordset> fileKeywordRows;
    std::map<std::pair<std::string, bool>, std::string> fileKeywords;

    std::string context;        // the export context, for export error messages
    std::string fontPath;       // FontPath from the registry, or the component folder's Data
    std::string appDataPath;    // the machine-wide application-data folder
    bool validateDBOnRead = false;
    std::string decimalSeparator;  // cached on first use
};

Apartment& apartment();
// The apartment, or none once it has ended: for code that may run after it, such as the
// destructor of a root object that a host keeps in a static variable. Never creates it anew.
Apartment* apartmentIfAlive();

// The object model's own Check, created on first use.
std::shared_ptr<Check> globalCheck();
// The apartment's font table, created on first use (which reads the font file in the font folder).
std::shared_ptr<FontHandler> fontHandler();

// The Validation recordset positioned on the attribute's row through the Validation index (the ID
// compared without regard to case). Raises 91 before the start-up has loaded the catalogue and 5
// for an ID that the index does not hold.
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

// Appends one line per column in ascending Start (equal starts keep list order), then one empty
// line (also for an empty list). A line holds the quoted export code of the column's generator
// attribute, its Start and the first letter of its Justification, the flags the generator name
// carries, and the host's name as a remark when it differs from the code.
void AddColumnLines(std::span<const std::shared_ptr<TextColumn>> columns, const std::shared_ptr<AttributeMap>& map,
                    ExportLines& lines);
void AddColumnLines(const KeyedList<std::shared_ptr<TextColumn>>& columns, const std::shared_ptr<AttributeMap>& map,
                    ExportLines& lines);

// The one writer of generator files: lines 1 to count, Windows-1252, each ended by CR LF, the old
// file replaced atomically; True when a file was written. With a count of 0 or less any old file
// is deleted and the result is False. A file that cannot be deleted or written raises the
// runtime's file error, so that the export reports it instead of taking it for an empty file.
bool WriteLinesToFile(const std::string& path, const ExportLines& lines);

// ATTRIBUTEn (any letter case) becomes -600 - n below 100 and -800 - n from 100 on; any other
// name is returned unchanged. A rest that is no number raises type mismatch (13).
std::string AttributeCode(std::string_view name);

// The export context becomes prefix & the object's class name; a prefix that begins with "+"
// extends the context instead (its "+" dropped), so the context names the file and the chain of
// classes being written.
void SetContext(std::string_view prefix, const Dispatch& object);

// value times the setting's unit factor, rounded to `decimals` places (halves to even). For a
// Single setting with decimals, the result is the text of that number with a full stop; otherwise
// the number itself. Never raises: any failure gives back the value unchanged.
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
