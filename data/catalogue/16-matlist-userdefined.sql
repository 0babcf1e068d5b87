-- Sample data: the user-defined material list's type shares the switch of the other two layouts'
-- types, since only the active layout adds to it. The spool table's digit (switch 23, digit 3) is
-- set by the export itself and needs no row. The cut list's settings get no placement here: the
-- generator's reading of them is not fixed, and the sample does not invent one.
UPDATE Validation SET OptionSwitch = 24, Position = '1', ValueMapping = '0\1'
    WHERE AttributeName = 'MaterialList.UserDefined.MLType';
