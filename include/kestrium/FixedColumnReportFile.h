// A report file whose columns each have a start and a width in the generator's text (the drawing
// cross-reference and site weld files), where the other report files let a column run to the next.
#pragma once

#include "kestrium/Export.h"
#include "kestrium/ColumnReportFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrium {

class KESTRIUM_API FixedColumnReportFile : public ColumnReportFile {
public:
    // A new column for the host attribute (22019 when it maps to no generator attribute valid in
    // the domain) with its start, width and justification; appended, and the change state 3.
    std::shared_ptr<TextColumn> Add(const std::string& strSWAtt, int16_t iStart, int16_t iWidth, const std::string& strJustification);

protected:
    using ColumnReportFile::ColumnReportFile;
};

}  // namespace kestrium
