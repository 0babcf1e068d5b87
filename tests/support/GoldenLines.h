// Byte-for-byte checks of generator-file sections: the lines a section appended are written the
// way an export writes them (Windows-1252, CR LF) and compared with a file kept in golden/.
#pragma once

#include "kestrium/catalogue/ExportLines.h"
#include "catalogue/Globals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrium::test {

inline std::string exportedBytes(const ExportLines& lines) {
    TempDir dir;
    const std::string path = dir / "section.txt";
    if (!Globals::WriteLinesToFile(path, lines)) return {};
    return readBytes(path);
}

// The bytes of a file kept in the suite's golden/ folder.
inline std::string goldenBytes(const std::string& name) { return readBytes(std::string(KESTRIUM_GOLDEN_DIR) + "/" + name); }

inline void expectGolden(const ExportLines& lines, const std::string& golden) {
    EXPECT_EQ(exportedBytes(lines), goldenBytes(golden)) << golden;
}

}  // namespace kestrium::test
