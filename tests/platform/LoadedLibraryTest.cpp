#include "platform/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <mdbtools.h>

#include <memory>

namespace kestrium {
namespace {

int notLibraryCode = 0;

// Where the library or the import is not there, nothing is changed and the caller is told so.
TEST(LoadedLibraryTest, RebindsNothingThatIsNotThere) {
    const auto onTheHeap = std::make_unique<int>(0);
    const LoadedLibrary nowhere(onTheHeap.get());
    EXPECT_FALSE(nowhere.found());
    EXPECT_FALSE(nowhere.rebindImport("stderr", &notLibraryCode));

    const LoadedLibrary libmdb(reinterpret_cast<const void*>(&mdb_open));
    ASSERT_TRUE(libmdb.found());
    EXPECT_FALSE(libmdb.rebindImport("no_such_import_anywhere", &notLibraryCode));
    EXPECT_FALSE(libmdb.rebindImport("", &notLibraryCode));
}

}  // namespace
}  // namespace kestrium
