-- Sample option-switch placements of the material list, its fixed and variable layouts and its
-- summary file. Switch 25 digit 2 (the layout kind), switch 30 digit 1 (overflow onto a drawing
-- of its own, which brings in the overflow drawing ID) and switch 65 digit 1 (bolts left out of
-- the summary) are the ones the export itself reads or sets.
UPDATE Validation SET OptionSwitch = 25, Position = '1', ValueMapping = '1\0' WHERE AttributeName = 'MaterialList.Visible';
UPDATE Validation SET OptionSwitch = 23, Position = '1', ValueMapping = '0\1\2' WHERE AttributeName = 'MaterialList.ActiveList';
UPDATE Validation SET OptionSwitch = 26, Position = '1', ValueMapping = '1\2' WHERE AttributeName = 'MaterialList.FabAccumulation';
UPDATE Validation SET OptionSwitch = 26, Position = '2', ValueMapping = '1\2' WHERE AttributeName = 'MaterialList.ErectAccumulation';
UPDATE Validation SET OptionSwitch = 26, Position = '3', ValueMapping = '1\2' WHERE AttributeName = 'MaterialList.OffshoreAccumulation';
UPDATE Validation SET OptionSwitch = 26, Position = '4', ValueMapping = '1\2' WHERE AttributeName = 'MaterialList.GasketAccumulation';
UPDATE Validation SET OptionSwitch = 26, Position = '5', ValueMapping = '1\2' WHERE AttributeName = 'MaterialList.BoltAccumulation';
UPDATE Validation SET OptionSwitch = 26, Position = '6', ValueMapping = '1\2' WHERE AttributeName = 'MaterialList.WeldAccumulation';
UPDATE Validation SET OptionSwitch = 31, Position = '1', ValueMapping = '0\1' WHERE AttributeName = 'MaterialList.MaterialListSplitting';
UPDATE Validation SET OptionSwitch = 30, Position = '1', ValueMapping = '2\1' WHERE AttributeName = 'MaterialList.MaterialListOverflow';
UPDATE Validation SET OptionSwitch = 30, Position = '2', ValueMapping = '0\1' WHERE AttributeName = 'MaterialList.OverflowDrawingID';
UPDATE Validation SET OptionSwitch = 32, Position = '1', ValueMapping = '1\0' WHERE AttributeName = 'MaterialList.Drg1of1OnSingleIsos';
UPDATE Validation SET OptionSwitch = 32, Position = '2', ValueMapping = '1\0' WHERE AttributeName = 'MaterialList.SpoolsMatchFull';
UPDATE Validation SET OptionSwitch = 34, Position = '1', ValueMapping = '0\1\2' WHERE AttributeName = 'MaterialList.LinearQuantityStyle';
UPDATE Validation SET OptionSwitch = 35, Position = '1' WHERE AttributeName = 'MaterialList.TextFont';
UPDATE Validation SET OptionSwitch = 39, Position = '1' WHERE AttributeName = 'MaterialList.ItemCodeLength';
UPDATE Validation SET OptionSwitch = 34, Position = '2', ValueMapping = '0\1\2' WHERE AttributeName = 'MaterialList.WeightsStyle';
UPDATE Validation SET OptionSwitch = 38, Position = '1', ValueMapping = '0\1' WHERE AttributeName = 'MaterialList.BoltDiameterUnits';
UPDATE Validation SET OptionSwitch = 38, Position = '2', ValueMapping = '0\1' WHERE AttributeName = 'MaterialList.BoltLengthUnits';

-- The two layouts share their switches: only the active one adds to them. A number takes as many
-- digits as its range needs (a line spacing of 10, a user text size of 10.0 in tenths), so that
-- the import reads back the whole of it. The user text size stands in the text size's digits,
-- which read USER for any digit but 1 to 3.
UPDATE Validation SET OptionSwitch = 24, Position = '1', ValueMapping = '0\1'
    WHERE AttributeName IN ('MaterialList.FixedLayout.MLType', 'MaterialList.VariableLayout.MLType');
UPDATE Validation SET OptionSwitch = 24, Position = '2', ValueMapping = '1\0'
    WHERE AttributeName IN ('MaterialList.FixedLayout.RightSide', 'MaterialList.VariableLayout.RightSide');
UPDATE Validation SET OptionSwitch = 24, Position = '34'
    WHERE AttributeName IN ('MaterialList.FixedLayout.LineSpacing', 'MaterialList.VariableLayout.LineSpacing');
UPDATE Validation SET OptionSwitch = 27, Position = '1', ValueMapping = '1\2\3\0'
    WHERE AttributeName IN ('MaterialList.FixedLayout.TextSize', 'MaterialList.VariableLayout.TextSize');
UPDATE Validation SET OptionSwitch = 27, Position = '123'
    WHERE AttributeName IN ('MaterialList.FixedLayout.UserTextSize', 'MaterialList.VariableLayout.UserTextSize');
UPDATE Validation SET OptionSwitch = 28, Position = '1'
    WHERE AttributeName IN ('MaterialList.FixedLayout.TextWidth', 'MaterialList.VariableLayout.TextWidth');
UPDATE Validation SET OptionSwitch = 28, Position = '3'
    WHERE AttributeName IN ('MaterialList.FixedLayout.TextWeight', 'MaterialList.VariableLayout.TextWeight');
UPDATE Validation SET OptionSwitch = 29, Position = '1', ValueMapping = '1\0'
    WHERE AttributeName IN ('MaterialList.FixedLayout.InsertBlankLines', 'MaterialList.VariableLayout.InsertBlankLines');
UPDATE Validation SET OptionSwitch = 29, Position = '2', ValueMapping = '0\1'
    WHERE AttributeName IN ('MaterialList.FixedLayout.Layout', 'MaterialList.VariableLayout.Layout');
UPDATE Validation SET OptionSwitch = 29, Position = '3', ValueMapping = '1\0'
    WHERE AttributeName IN ('MaterialList.FixedLayout.ShowDividingLines', 'MaterialList.VariableLayout.ShowDividingLines');
UPDATE Validation SET OptionSwitch = 29, Position = '4', ValueMapping = '1\0'
    WHERE AttributeName = 'MaterialList.FixedLayout.ShowItemDescriptions';
UPDATE Validation SET OptionSwitch = 29, Position = '5', ValueMapping = '0\1'
    WHERE AttributeName = 'MaterialList.FixedLayout.TitleblockPos';
UPDATE Validation SET OptionSwitch = 29, Position = '5', ValueMapping = '2\0'
    WHERE AttributeName = 'MaterialList.FixedLayout.TitleblockVisible';

UPDATE Validation SET OptionSwitch = 65, Position = '2', ValueMapping = '1\0' WHERE AttributeName = 'MaterialList.SummaryFile.UserDefined';
-- The material control file leaves bolts out by writing 3 into digit 1 of switch 65 itself; the
-- row tells the import where to read that back (3 without bolts, else with them).
UPDATE Validation SET OptionSwitch = 65, Position = '1', ValueMapping = '0\3' WHERE AttributeName = 'MaterialList.SummaryFile.IncludeBolts';
