// The kinds of value lists that Check::ValidValues returns.
#pragma once

namespace kestrium {

enum ValidValuesReturn : int {
    CfgSuccess = 0,
    CfgNotValidatable = 1,
    CfgMaxMinValues = 2,
    CfgOptionList = 3,
    CfgValidLayers = 4,
    CfgExistingFile = 5,
    CfgFile = 6,
    CfgExistingFolder = 7,
    CfgCellLibrary = 8,
    CfgRichText = 9,
    CfgXML = 10,
    CfgLoadFromPath = 11,
};

}  // namespace kestrium
