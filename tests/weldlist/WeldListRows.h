// Catalogue rows for the weld-list tests: every weld-list setting with an option switch of its own
// (digit 1 of `first` to `first` + 7, in the order ActiveList, Visible, SlipOnFlangeWelds,
// ExtraRPadWelds, YTypeWelds, TackWeldNumbers, ClampWelds, FixedLayout.ShowOperationsBox), so a
// test sees which switch steps were taken, and the file-list keywords of the weld summary file for
// both append modes.
#pragma once

#include "support/TestSupport.h"

#include <string>

namespace kestrium::test {

inline std::string weldListRows(int first = 50) {
    auto onOff = [](const char* id, int number) {
        return insertSql({.AttributeName = id, .DataType = "Boolean", .ValidValues = "False\\True", .OptionSwitch = number,
                          .Position = "1", .ValueMapping = "1\\2"});
    };
    auto code = [](const char* id, int number) {
        return insertSql({.AttributeName = id, .DataType = "Integer", .MinValue = 0, .MaxValue = 9, .OptionSwitch = number,
                          .Position = "1"});
    };
    return insertSql({.AttributeName = "WeldList.ActiveList", .ValidValues = "Fixed\\Variable\\UserDefined",
                      .OptionSwitch = first, .Position = "1", .ValueMapping = "1\\2\\3"}) +
           onOff("WeldList.Visible", first + 1) + code("WeldList.SlipOnFlangeWelds", first + 2) + code("WeldList.ExtraRPadWelds", first + 3) +
           code("WeldList.YTypeWelds", first + 4) + onOff("WeldList.TackWeldNumbers", first + 5) + code("WeldList.ClampWelds", first + 6) +
           onOff("WeldList.FixedLayout.ShowOperationsBox", first + 7) +
           "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
           "('WeldList.SummaryFile', 'WELD-SUMMARY', 0), ('WeldList.SummaryFile', 'WELD-SUMMARY-APPEND', 1);";
}

}  // namespace kestrium::test
