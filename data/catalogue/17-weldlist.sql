-- Sample data: where the weld list's settings go in the option-switch file, and the codes of their
-- values. Switch 44: digit 1 the layout of a drawn weld list (0 when no weld list is drawn, so
-- the one digit carries both settings; the import's keyword map reads Visible from it), digit 2 the fixed layout's operations box. Switch 45: digits 1 to 3 the treatment of slip-on
-- flange, extra reinforcing-pad and Y-type welds, digit 4 tack-weld numbering, digit 5 clamp welds
-- (treatment 2 is the generator's default and takes no switch).
UPDATE Validation SET OptionSwitch = 44, Position = '1', ValueMapping = '1\2\3' WHERE AttributeName = 'WeldList.ActiveList';
UPDATE Validation SET OptionSwitch = 44, Position = '1', ValueMapping = '1\0' WHERE AttributeName = 'WeldList.Visible';
UPDATE Validation SET OptionSwitch = 44, Position = '2', ValueMapping = '1\0' WHERE AttributeName = 'WeldList.FixedLayout.ShowOperationsBox';
UPDATE Validation SET OptionSwitch = 45, Position = '1', ValueMapping = '0\1\2' WHERE AttributeName = 'WeldList.SlipOnFlangeWelds';
UPDATE Validation SET OptionSwitch = 45, Position = '2', ValueMapping = '0\1\2' WHERE AttributeName = 'WeldList.ExtraRPadWelds';
UPDATE Validation SET OptionSwitch = 45, Position = '3', ValueMapping = '0\1\2' WHERE AttributeName = 'WeldList.YTypeWelds';
UPDATE Validation SET OptionSwitch = 45, Position = '4', ValueMapping = '1\0' WHERE AttributeName = 'WeldList.TackWeldNumbers';
UPDATE Validation SET OptionSwitch = 45, Position = '5', ValueMapping = '0\1\2' WHERE AttributeName = 'WeldList.ClampWelds';
