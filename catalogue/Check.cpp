#include "kestrium/Check.h"

#include "catalogue/Globals.h"
#include "platform/FileSystem.h"

namespace kestrium {

const ClassInfo& Check::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Check>("Check", [](auto& c) {
        c.property("ValidateDBOnRead", &Check::ValidateDBOnRead, &Check::setValidateDBOnRead);
        c.method("CanWriteToFile", &Check::CanWriteToFile);
        c.method("CanWriteToFolder", &Check::CanWriteToFolder);
    });
    return info;
}

bool Check::bValidate(const std::string&, const Variant&) { return true; }

bool Check::CanWriteToFolder(const std::string& folderPath) const {
    try {
        if (!fs::folderExists(folderPath)) return false;
        // The separator is inserted even after a trailing one; the doubled separator is harmless.
        const std::string probe = folderPath + fs::kSeparator + fs::temporaryName();
        fs::appendFile(probe, "");
        if (!fs::fileExists(probe)) return false;
        fs::deleteFile(probe, true);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

bool Check::CanWriteToFile(const std::string& filePath) const {
    try {
        if (fs::fileExists(filePath) && fs::isReadOnly(filePath)) return false;
        return CanWriteToFolder(fs::parentFolder(filePath));
    } catch (const ComError&) {
        return false;
    }
}

bool Check::ValidateDBOnRead() const { return apartment().validateDBOnRead; }
void Check::setValidateDBOnRead(bool value) { apartment().validateDBOnRead = value; }
bool Check::ValidationEnabled() const { return apartment().validateDBOnRead; }
void Check::setValidationEnabled(bool value) { apartment().validateDBOnRead = value; }

}  // namespace kestrium
