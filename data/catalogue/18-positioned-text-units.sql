-- Sample data: the positioned-text file gives the frame and table texts' positions, spacings and
-- character sizes in hundredths of a millimetre (a field of 1050 is 10.5 mm). The factor 100
-- makes the export write them so and the import read them back; a table text's rotation stays in
-- whole degrees.
UPDATE Validation SET Factor = 100
    WHERE AttributeName IN ('DrawingFrame.Attributes.DFAttribute.XPos', 'DrawingFrame.Attributes.DFAttribute.YPos',
                            'DrawingFrame.Attributes.DFAttribute.CharWidth', 'DrawingFrame.Attributes.DFAttribute.CharHeight',
                            'Supplementary.TableAttributes.DFTableAttribute.XPos',
                            'Supplementary.TableAttributes.DFTableAttribute.YPos',
                            'Supplementary.TableAttributes.DFTableAttribute.CharWidth',
                            'Supplementary.TableAttributes.DFTableAttribute.CharHeight',
                            'Supplementary.TableAttributes.DFTableAttribute.XSpacing',
                            'Supplementary.TableAttributes.DFTableAttribute.YSpacing');
