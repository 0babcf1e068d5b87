// State that exists once per apartment (one host thread using the component): the catalogue
// connection with its six loaded tables and two row indexes, the object model's own Check, the
// font table, the folders settled at start-up, the validation switch and the export context.
// Everything starts empty, is made by the start-up or on first use, and lives until the thread
// ends; nothing is locked because only the owning thread touches it.
#pragma once

#include "platform/Database.h"
#include "platform/KeyedList.h"

#include <memory>
#include <string>
#include <string_view>

namespace kestrium {

class Check;
class FontHandler;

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
    KeyedList<db::Recordset::Bookmark> validationIndex;  // by AttributeName
    KeyedList<db::Recordset::Bookmark> attMapIndex;      // by VortanAttributeName

    std::string context;        // the export context, for export error messages
    std::string fontPath;       // FontPath from the registry, or the component folder's Data
    std::string appDataPath;    // the machine-wide application-data folder
    bool validateDBOnRead = false;
    std::string decimalSeparator;  // cached on first use
};

Apartment& apartment();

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

}  // namespace kestrium
