#include "kestrium/Check.h"

#include "catalogue/Globals.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace kestrium {

const ClassInfo& Check::classInfo() const {
    static const ClassInfo info = ClassInfo::build<Check>("Check", [](auto& c) {
        c.method("DataType", &Check::DataType);
        c.method("Factor", &Check::Factor);
        c.property("ValidateDBOnRead", &Check::ValidateDBOnRead, &Check::setValidateDBOnRead);
        c.method("CanWriteToFile", &Check::CanWriteToFile);
        c.method("CanWriteToFolder", &Check::CanWriteToFolder);
    });
    return info;
}

bool Check::bValidate(const std::string&, const Variant&) { return true; }

namespace {

// A column of the setting's Validation row; Null when the catalogue does not hold the setting.
Variant validationField(const std::string& attributeId, std::string_view column) {
    auto& state = apartment();
    const db::Recordset::Bookmark* row = state.validationIndex.find(attributeId);
    if (!row || !state.validation) return Variant::null();
    state.validation->setBookmark(*row);
    return state.validation->field(column);
}

}  // namespace

std::string Check::DataType(const std::string& attributeId) {
    try {
        Variant type = validationField(attributeId, "DataType");
        return type.isNull() ? std::string() : type.toString();
    } catch (const ComError&) {
        return {};
    }
}

float Check::Factor(const std::string& attributeId) {
    try {
        Variant factor = validationField(attributeId, "Factor");
        // A text column is read by its leading number, whatever the locale.
        float value = factor.isNull()     ? 0.0f
                      : factor.isString() ? text::toSingle(text::valueOf(factor.toString()))
                                          : factor.toSingle();
        return value == 0.0f ? 1.0f : value;
    } catch (const ComError&) {
        return 1.0f;
    }
}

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
