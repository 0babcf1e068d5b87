-- Sample data: where the supplementary section's settings go in the option-switch file, and the
-- codes of their values. Centre of gravity: switch 84, written only while it is on, and its
-- switch-off in switch 85 (1 when it is off, so that a switch 85 left at 0 reads back as on);
-- equipment trim: 86; repeat file: 87; bending report: 88; reference planes: 89.
UPDATE Validation SET OptionSwitch = 85, Position = '1', ValueMapping = '0\1' WHERE AttributeName = 'Supplementary.CentreOfGravity.Enabled';
UPDATE Validation SET OptionSwitch = 84, Position = '1', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.CentreOfGravity.PerPipeLine';
UPDATE Validation SET OptionSwitch = 84, Position = '2', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.CentreOfGravity.ShowWetWeight';
UPDATE Validation SET OptionSwitch = 84, Position = '3', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.CentreOfGravity.ShowInsulationWeight';
UPDATE Validation SET OptionSwitch = 84, Position = '4', ValueMapping = '1\2\3' WHERE AttributeName = 'Supplementary.CentreOfGravity.ForDryPipe';
UPDATE Validation SET OptionSwitch = 84, Position = '5', ValueMapping = '1\2\3' WHERE AttributeName = 'Supplementary.CentreOfGravity.ForWetPipe';
UPDATE Validation SET OptionSwitch = 86, Position = '1', ValueMapping = '0\1' WHERE AttributeName = 'Supplementary.EquipmentTrim.DataFile';
UPDATE Validation SET OptionSwitch = 86, Position = '2', ValueMapping = '0\1' WHERE AttributeName = 'Supplementary.EquipmentTrim.MaterialFile';
UPDATE Validation SET OptionSwitch = 86, Position = '3', ValueMapping = '0\1' WHERE AttributeName = 'Supplementary.EquipmentTrim.PartNos';
UPDATE Validation SET OptionSwitch = 87, Position = '1', ValueMapping = '1\2\3' WHERE AttributeName = 'Supplementary.RepeatFile.Content';
UPDATE Validation SET OptionSwitch = 87, Position = '2', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.RepeatFile.StartPoint';
UPDATE Validation SET OptionSwitch = 87, Position = '3', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.RepeatFile.SplitPoints';
UPDATE Validation SET OptionSwitch = 87, Position = '4', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.RepeatFile.ByPass';
UPDATE Validation SET OptionSwitch = 87, Position = '5', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.RepeatFile.WeldNos';
UPDATE Validation SET OptionSwitch = 87, Position = '6', ValueMapping = '1\0' WHERE AttributeName = 'Supplementary.RepeatFile.MatList';
UPDATE Validation SET OptionSwitch = 87, Position = '7', ValueMapping = '0\1' WHERE AttributeName = 'Supplementary.RepeatFile.SpoolID';
UPDATE Validation SET OptionSwitch = 87, Position = '8', ValueMapping = '0\1\2' WHERE AttributeName = 'Supplementary.RepeatFile.ComponentInfo';
UPDATE Validation SET OptionSwitch = 88, Position = '1', ValueMapping = '1\2' WHERE AttributeName = 'Supplementary.BendingReport.ReportContents';
UPDATE Validation SET OptionSwitch = 89, Position = '1', ValidValues = 'NONE\CROSS\CIRCLE', ValueMapping = '0\1\2', CanValidate = 0 WHERE AttributeName = 'Supplementary.ReferencePlanes.LocationPtStyle';
UPDATE Validation SET OptionSwitch = 89, Position = '2', ValidValues = 'NONE\ABSOLUTE\RELATIVE', ValueMapping = '0\1\2', CanValidate = 0 WHERE AttributeName = 'Supplementary.ReferencePlanes.CoordStyleAtLocationPts';
UPDATE Validation SET OptionSwitch = 89, Position = '3', ValidValues = 'NONE\ABSOLUTE\RELATIVE', ValueMapping = '0\1\2', CanValidate = 0 WHERE AttributeName = 'Supplementary.ReferencePlanes.CoordStyle';
