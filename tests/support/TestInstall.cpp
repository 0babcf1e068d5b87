#include "support/TestInstall.h"

#include "catalogue/Globals.h"
#include "kestrium/Kestrium.h"

#include <filesystem>

namespace kestrium::test {

void resetApartment() { apartment() = Apartment{}; }

TestInstall::TestInstall()
    : component_("KESTRIUM_COMPONENT_DIR", dir_ / "component"),
      registry_("KESTRIUM_REGISTRY", dir_ / "registry.ini"),
      allUsers_("ALLUSERSPROFILE", dir_ / "allusers"),
      userProfile_("USERPROFILE", std::nullopt),
      temp_("TEMP", dir_ / "temp") {
    std::filesystem::create_directories(dataFolder());
    std::filesystem::create_directories(appDataBase());
    std::filesystem::create_directories(tempFolder());
    resetApartment();
}

TestInstall::~TestInstall() { resetApartment(); }

void TestInstall::writeCatalogue(std::string_view rowsSql) const { createCatalogue(catalogueFile(), rowsSql); }

std::shared_ptr<Kestrium> TestInstall::startObjectModel(std::string_view rowsSql) const {
    writeCatalogue(rowsSql);
    auto root = std::make_shared<Kestrium>();
    root->IsometricDirs();
    return root;
}

void TestInstall::writeRegistry(std::string_view values) const {
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Morvane\\Kestrium]\n";
    text += values;
    writeBytes(registryFile(), text);
}

}  // namespace kestrium::test
