/*
 * Adds a column with a width of its own, where the plain column report passes none.
 */
#include "kestrium/FixedColumnReportFile.h"

namespace kestrium {

std::shared_ptr<TextColumn> FixedColumnReportFile::Add(const std::string& strSWAtt, int16_t iStart, int16_t iWidth,
                                                       const std::string& strJustification) {
    return columns_.add(strSWAtt, iStart, iWidth, strJustification);
}

}  // namespace kestrium
