-- Sample data for demonstrating the library: where the drawing's dimension settings sit in the
-- option-switch file. The support format shares switch 40 with the support rule of the drawing
-- content: the content writes 2 into the switch when supports are hidden, and the dimensions read
-- its units digit before that to leave the support format out. The format's part-number and weld
-- enclosures fill the digits of switch 73 themselves and need no row here.
UPDATE Validation SET OptionSwitch = 40, Position = '2', ValueMapping = '0\1\2'
    WHERE AttributeName = 'Drawing.Dimensions.SuppFormat';
-- The drawing content is never offered to the switches: it assigns 2 to switch 40 itself when
-- supports are hidden. The row tells the import where to read that back (2 hidden, else shown).
UPDATE Validation SET OptionSwitch = 40, Position = '1', ValueMapping = '0\2'
    WHERE AttributeName = 'Drawing.Content.ShowSupports';
