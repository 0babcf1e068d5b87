/*
 * Turns a message number and an optional detail into a thrown ComError, and gives out the same
 * texts for lookup. Both raise functions end in one throw, which takes its number from
 * messageErrorNumber and its description from messageDescription; they differ only in whether the
 * source is built from a class name or passed in complete. The tables are compile-time constants
 * and no function here keeps state, so calls need no particular order. A new message needs a row
 * in the text table, and an entry in the second list too if its number must reach the host
 * unchanged.
 */
#include "kestrium/catalogue/Messages.h"

#include "kestrium/platform/ComError.h"

#include <algorithm>
#include <array>

namespace kestrium {
namespace {

// One row of the table. The text is a view of a string literal, which lives as long as the
// program, so a view handed out by messageText stays valid.
struct Message {
    int number;
    std::string_view text;
};

// Messages that no operation raises stay in the table: hosts look texts up by number.
constexpr std::array kMessages{
    Message{22000, "Option or attribute value Invalid"},
    Message{22001, "Internal Error: No valid range information in validation table of sysconfig database for "
                   "Option or attribute no "},
    Message{22002, "Option or attribute not found in validation table of sysconfig database: "},
    Message{22003, "Unrecognised data type in Validation Database"},
    Message{22005, "Database error while reading - most tables should have 1 and only 1 line"},
    Message{22011, "Cannot locate Attribute Map XML file specified"},
    Message{22012, "Context name not found in XML"},
    Message{22013, "Vortan attribute not found in attribute map"},
    Message{22014, "Host attribute not found in AttributeMap"},
    Message{22015, "Loading Attribute Map XML failed"},
    Message{22017, "Illegal or Empty Domain name for User attribute"},
    Message{22019, "Host Attribute does not Map to an VORTAN Attribute that is valid in this Domain"},
    Message{22030, "Invalid index in Remove method of collection"},
    Message{22031, "Invalid index in Item method of collection"},
    Message{22032, "Object added conflicts with existing member of collection"},
    Message{22040, "Path to Isometric Directory invalid or inaccessible"},
    Message{22041, "Isometric Directory Setup failed"},
    Message{22042, "Isometric Directory corrupted"},
    Message{22043, "Error Reading or Setting Up Isometric Directories from Registry"},
    Message{22044, "Error Removing Isometric Directory, probably a sharing violation. Delete using Explorer"},
    Message{22045, "Isometric Directory with this Path already exists in Isometric Directories Collection"},
    Message{22046, "Isometric Directory with this Name already exists in Isometric Directories Collection"},
    Message{22047, "No write access to IsoDirList.xml file"},
    Message{22048, "Error writing IsoDirList.xml file"},
    Message{22049, "Error parsing IsoDirList.xml file"},
    Message{22050, "Project setup failed"},
    Message{22051, "Path to Project invalid or inaccessible"},
    Message{22052, "Error writing ProjectList.xml file"},
    Message{22053, "Cannot use duplicate name for projects"},
    Message{22054, "Internal error: project directory already exists"},
    Message{22055, "Error deleting project, probably a sharing violation. Delete directory using Explorer"},
    Message{22056, "No '\\' allowed in project directory name. Do not supply the full path"},
    Message{22057, "Error parsing ProjectList.xml file"},
    Message{22058, "Error Copying Project"},
    Message{22059, "No write access to ProjectList.xml file"},
    Message{22060, "Error writing Atext to database"},
    Message{22061, "VORTANTextID not valid - check list of defaults"},
    Message{22062, "Atext ordering routine called for empty Atexts collection"},
    Message{22063, "Error Updating Atext database - update cancelled"},
    Message{22064, "Error writing Atext file - check filename and output source permissions"},
    Message{22070, "Cannot use duplicate name for styles"},
    Message{22071, "Internal error: style file already exists"},
    Message{22072, "Style file to be copied not found"},
    Message{22073, "Problem with database file"},
    Message{22074, "Style name reserved"},
    Message{22075, "Error Deleting Style, probably sharing violation. Remove Directory using Explorer"},
    Message{22076, "Error Setting up Style. Possible cause: part of style directory structure already exists"},
    Message{22080, "Error writing Definition to database"},
    Message{22081, "AppliesTo not valid - check list of possible definitions"},
    Message{22082, "DefinitionType does not match AppliesTo"},
    Message{22090, "Error reading Layer in database - check Layer Number"},
    Message{22091, "Error writing Layer to database"},
    Message{22092, "Total number of Layers exceeded"},
    Message{22100, "Style Database Invalid"},
    Message{22101, "Style has not been read in"},
    Message{22102, "Vortan Attribute is not valid for this object"},
    Message{22110, "TemplateFile specified in DrawingFrame does not exist"},
    Message{22111, "TemplateFile cannot be specified when Vortan Frame is Visible"},
    Message{22120, "Summary File requested but no columns specified"},
    Message{22130, "User-defined Material Control File requested but no columns specified"},
    Message{22131, "No active section set in User Defined material list"},
    Message{22132, "Error in Project WeldGaps property - no Weld Gaps output"},
    Message{22133, "Error in Project ElbowConversion property - no BendLengths output"},
    Message{22140, "Unexpected Error in ExportStyle"},
    Message{22143, "-"},
    Message{22144, "No write access to style xml file"},
    Message{22145, "Error creating Kestrium"},
    Message{22146, "Installation problem : sysconfig.mdb not found"},
    Message{22147, "Error initialising Kestrium from sysconfig.mdb"},
};

// These reach the host (or the start-up) with the runtime's plain number instead of the object range.
constexpr std::array kBareNumbers{22047, 22049, 22059, 22146, 22147};

}  // namespace

// Scans the table from the front, so the order of the rows does not matter while each number
// appears once. An unknown number is not an error here: 22004 has no row and gives an empty view.
std::string_view messageText(int message) {
    auto found = std::find_if(kMessages.begin(), kMessages.end(),
                              [message](const Message& m) { return m.number == message; });
    return found == kMessages.end() ? std::string_view() : found->text;
}

// The number is not looked up in the text table, so one without a text still gets an error number.
// 22047 is in the short list and stays 22047, while 22000 becomes kObjectErrorBase + 22000. Code
// that recognises a caught error has to compare with this result, not with the message number
// itself.
int32_t messageErrorNumber(int message) {
    bool bare = std::find(kBareNumbers.begin(), kBareNumbers.end(), message) != kBareNumbers.end();
    return bare ? message : kObjectErrorBase + message;
}

std::string messageSource(std::string_view className) {
    // The library's own name stands alone instead of becoming "Kestrium.Kestrium"; a class such as
    // "Style" gives "Kestrium.Style".
    if (className == "Kestrium") return "Kestrium";
    return "Kestrium." + std::string(className);
}

// Without a detail the table text is returned as it is, with no separator left hanging at its end.
// With an unknown number the text part is empty, so the result is a line break followed by the
// detail.
std::string messageDescription(int message, std::string_view detail) {
    std::string description(messageText(message));
    if (detail.empty()) return description;
    // The separator depends on how the text ends. 22000 with detail "X" reads "Option or attribute
    // value Invalid X"; the texts of 22001 and 22002 already end in a blank, so the detail follows
    // directly; for the others it starts a new line.
    if (message == 22000 || message == 22003)
        description += " ";
    else if (message != 22001 && message != 22002)
        description += kCrLf;
    description += detail;
    return description;
}

void raiseMessage(int message, std::string_view className, std::string_view detail) {
    raiseMessageWithSource(message, messageSource(className), detail);
}

// Takes the source as given, without the "Kestrium." prefix that raiseMessage adds. It never
// returns normally, so nothing after a call to it runs.
void raiseMessageWithSource(int message, std::string source, std::string_view detail) {
    throw ComError(messageErrorNumber(message), std::move(source), messageDescription(message, detail));
}

}  // namespace kestrium
