#!/usr/bin/env python3
"""Writes the sample Validation rows (data/catalogue/10-validation.sql).

Input: the attribute list, a tab-separated file with a header line whose columns include
AttributeID, DataType and Validated (one line per attribute ID of the object model); it is kept
beside this script as attribute-ids.tsv. Every
attribute ID gets one row; the rules below give its value list or range, factor, units and
description. The build does not run this script: it only helps to regenerate the SQL after a
rule changes.

    python3 data/tools/make_validation_rows.py data/tools/attribute-ids.tsv > data/catalogue/10-validation.sql

Rules for the sample:
- CanValidate follows whether the setting is checked, except where a list must be readable
  although the setter does not check it (style-level lists, attribute names, definition classes)
  and for free texts, which no list or range can describe.
- Option-switch placements are given only where the system itself fixes them (switch 71); every
  other row has switch 0 and an empty position, so the sample never invents what the generator
  reads.
- Help topics are the attribute IDs, except the drawing controls' (left Null, so the topic is
  built from the attribute ID) and the template file's (a topic that names $PROPERTY$).
- Factor 1 everywhere, except the settings whose setter clamps a value that would not fit the
  digits of its switch (9.9, 9.99, 99.9): those carry tenths (or hundredths) into the switch.
"""
import csv
import os
import re
import sys

SEP = "\\"


def lst(*entries, **extra):
    rule = {"values": SEP.join(entries)}
    rule.update(extra)
    return rule


def rng(low, high, **extra):
    rule = {"min": low, "max": high}
    rule.update(extra)
    return rule


FONT = lst("Load FontList")
BOOLEAN = lst("True", "False")
JUSTIFICATION = lst("Left", "Right")
FILE_FORMAT = lst("FIXED", "DELIMITED")
DELIMITER = lst(",", ";", "|")
ENCLOSURE = lst("NONE", "CIRCLE", "DOUBLE CIRCLE", "ELLIPSE", "SQUARE", "DIAMOND")
ENCLOSURE_SIZE = lst("1", "2", "3", "4", "5")
TEXT_LENGTH = lst("1", "2", "3", "4", "5", "6", "7", "8")
TEXT_SIZE = lst("SMALL", "MEDIUM", "LARGE", "USER")
LIST_LAYOUT = lst("Standard", "Divided")
ML_TYPE = lst("STANDARD", "COMPACT")
CATEGORY = lst("All", "Fabrication", "Erection", "Offshore")
SECTION_CONTENT = lst("ALL", "FABRICATION", "ERECTION", "OFFSHORE")
LAYERS = lst("Load Layers from Object")
FREE_TEXT = {"canvalidate": False}

MM = {"units": "mm"}
LENGTH = rng(0, 1000, **MM)
POSITION = rng(-2000, 2000, **MM)
TEXT_HEIGHT = rng(0, 50, **MM)
SPACING = rng(0, 500, **MM)
COLOUR = rng(0, 255)
WEIGHT = rng(0, 9)
WIDTH_FACTOR = rng(0, 200, units="%")
COUNT = rng(0, 999)
CHARS = rng(0, 200)
TENTHS = {"factor": 10}  # clamped at 9.9 or 99.9: the switch holds tenths

# Rules by attribute ID.
EXACT = {
    # Style root: the first entry is the default for a style file that lacks the attribute.
    "ExportBehaviour": lst("EXPORT WHEN CHANGED", "ALWAYS EXPORT", "NEVER EXPORT",
                           canvalidate=True, desc="Style: when the style is exported"),
    "StyleType": lst("ISOMETRIC", "SPOOL", "SYSTEM", canvalidate=True,
                     desc="Style: kind of drawing the style produces"),
    # Drawing controls.
    "Drawing.Controls.PostScriptSize": lst("A4", "A3", "A2", "A1", "A0"),
    "Drawing.Controls.PlotFileLength": rng(0, 10000, units="mm"),
    # First entry: several drawings per plot file; second: one drawing per file.
    "Drawing.Controls.DrawingsPerFile": lst("MULTIPLE", "SINGLE"),
    "Drawing.Controls.IsoScale": rng(1, 1000, units="%"),
    "Drawing.Controls.PipeLineScale": rng(1, 1000, units="%"),
    "Drawing.Controls.DateFormat": lst("DD/MM/YY", "MM/DD/YY", "YY/MM/DD"),
    "Drawing.Controls.DateSource": lst("SYSTEM", "MODEL"),
    "Drawing.Controls.DiagnosticLevel": lst("NONE", "NORMAL", "FULL"),
    "Drawing.Controls.MinAngleOffset": rng(0, 10, factor=100, units="degrees"),
    "Drawing.Controls.PrintedOutputPageLen": rng(0, 200),
    "Drawing.Controls.PipeLineSplittingInTube": lst("ALLOW", "PREVENT"),
    "Drawing.Controls.NorthDirection": lst("NORTH-EAST", "NORTH-WEST", "SOUTH-EAST",
                                           "SOUTH-WEST"),
    "Drawing.Controls.IsometricType": lst("STANDARD", "SPOOL", "SYSTEM"),
    "Drawing.Controls.PipeLineSplitting": rng(0, 99),
    "Drawing.Controls.NoOfDrawings": rng(0, 99),
    # Switch 71 digits 1-3; the codes are the output codes of the Formats table. Code 4 is the
    # output that needs no template, and the default.
    "Drawing.Controls.OutputFormat": lst("PLOT FILE", "DXF", "DGN", "DWG", "POSTSCRIPT",
                                         mapping=SEP.join(["4", "1", "2", "3", "5"]),
                                         os=71, pos="123"),
    "Drawing.Controls.DrawingSize": lst("A0", "A1", "A2", "A3", "A4", "Custom"),
    # A text that ends in "INCH BORES" gives inch bores in the drawing definition.
    "Drawing.Controls.Units": lst("MM", "MM INCH BORES", "FT-IN INCH BORES"),
    # "NONE" suppresses the linear weight denominator.
    "Drawing.Controls.WeightOutput": lst("NONE", "KG", "LB"),
    "Drawing.Controls.LinearWeightDenominator": lst("M", "FT"),
    "Drawing.Controls.PlotFilePath": lst("Existing Folder"),
    "Drawing.Controls.SupportAdditionsWeight": lst("EXCLUDE", "INCLUDE"),
    # Dimensions.
    "Drawing.Dimensions.AddRoundOff": lst("NO", "YES"),
    "Drawing.Dimensions.BranchBoreLimit": rng(0, 2000, **MM),
    "Drawing.Dimensions.BranchCptLimit": rng(0, 2000, **MM),
    "Drawing.Dimensions.CoordOutputBends": lst("NONE", "ALL"),
    "Drawing.Dimensions.CoordOutputBranches": lst("NONE", "ALL"),
    "Drawing.Dimensions.CoordSupports": lst("NONE", "ALL"),
    "Drawing.Dimensions.CoordType": lst("ABSOLUTE", "RELATIVE"),
    "Drawing.Dimensions.Format": lst("STANDARD", "STRING", "ABSOLUTE"),
    "Drawing.Dimensions.FtInTolerance": rng(0, 16),
    "Drawing.Dimensions.Gaskets": lst("INCLUDED", "EXCLUDED", "SEPARATE"),
    "Drawing.Dimensions.ImperialFormat": lst("FEET-INCHES", "INCHES"),
    "Drawing.Dimensions.JacketDimensioning": lst("CORE", "JACKET"),
    "Drawing.Dimensions.MetresCoordinates": lst("MILLIMETRES", "METRES"),
    "Drawing.Dimensions.MetresDimensions": lst("MILLIMETRES", "METRES"),
    "Drawing.Dimensions.MinOffset": rng(0, 10, **TENTHS, **MM),
    "Drawing.Dimensions.Overall": lst("NONE", "ALL"),
    "Drawing.Dimensions.StandOutComposite": rng(0, 100, **MM),
    "Drawing.Dimensions.StandOutOverall": rng(0, 100, **MM),
    "Drawing.Dimensions.SuppFormat": lst("NONE", "DIMENSION", "TAG"),
    "Drawing.Dimensions.SuppOptions": lst("ALL", "MAIN ONLY", "NONE"),
    "Drawing.Dimensions.SuppStandOut": rng(0, 100, **MM),
    "Drawing.Dimensions.TapOnCpt": lst("NONE", "DIMENSION", "COORDINATE"),
    "Drawing.Dimensions.TapOnPipe": lst("NONE", "DIMENSION", "COORDINATE"),
    "Drawing.Dimensions.ValveLimit": rng(0, 2000, **MM),
    "Drawing.Dimensions.VertOption": lst("NONE", "ELEVATION", "DIMENSION"),
    "Drawing.Dimensions.TapBranchDimension": lst("NONE", "DIMENSION", "COORDINATE"),
    # Welds.
    "Drawing.Welds.SupportWeldSeq": lst("SEPARATE", "CONTINUOUS"),
    "Drawing.Welds.WeldNumberSequence": lst("PIPELINE", "SPOOL", "DRAWING"),
    "Drawing.Welds.WeldNumberSize": lst("1", "2", "3"),
    "Drawing.Welds.WeldNumberLength": lst("1", "2", "3", "4", "5", "6"),
    "Drawing.Welds.WeldNumberType": lst("NUMERIC", "ALPHANUMERIC"),
    # Fixed in the system; the legacy import reads this list by position 0 to 4.
    "Drawing.Welds.WeldTypes": lst("ALL", "FABRICATION ONLY", "ERECTION ONLY", "OFFSHORE ONLY",
                                   "ALL - IMPLIED ERECT AS FAB"),
    "Drawing.Welds.WeldTypeIdentifiers": FREE_TEXT,
    "Drawing.Welds.WeldEnclosures.WeldEnclosure.AttributeName":
        lst("Load Attributes WeldEnclosures", canvalidate=True),
    "Drawing.Welds.WeldEnclosures.WeldEnclosure.Category": CATEGORY,
    # A leading "Special" makes the special kind.
    "Drawing.Welds.WeldEnclosures.WeldEnclosure.EnclosureType":
        lst("Circle", "Square", "Diamond", "Ellipse", "SpecialCircle", "SpecialSquare",
            "SpecialDiamond"),
    "Drawing.Welds.WeldEnclosures.WeldEnclosure.NonSpecialPosition": rng(1, 8),
    "Drawing.Welds.WeldEnclosures.WeldEnclosure.SpecialPosition":
        lst("Top", "TopRight", "Right", "BottomRight", "Bottom", "BottomLeft", "Left",
            "TopLeft"),
    "Drawing.Welds.WeldEnclosures.WeldEnclosure.Width": rng(0, 99),
    # Drawing definitions: the kinds are those of the DefinitionList rows.
    "Drawing.Definitions.Definition.DefinitionType":
        lst("VariableBore", "Dotted", "Fitting", "Misc"),
    "Drawing.Definitions.Definition.AppliesTo":
        lst("Load DefinitionList Table", canvalidate=True),
    "Drawing.Definitions.Definition.Category": CATEGORY,
    "Drawing.Definitions.Definition.DScale": rng(1, 1000, units="%"),
    "Drawing.Definitions.Definition.LowerBore": rng(0, 2000, **MM),
    "Drawing.Definitions.Definition.UpperBore": rng(0, 2000, **MM),
    "Drawing.Definitions.Definition.ThicknessActual": rng(0, 10, **MM),
    "Drawing.Definitions.Definition.ThicknessLogical": rng(0, 9),
    # Format.
    "Drawing.Format.CptAttributesEnclStyle": lst("CIRCLE", "SQUARE", "DIAMOND", "ELLIPSE"),
    # "NONE" clears switch 73; "TYPE1" and "TYPE2" place the part-number spaces, and a first
    # type that names DIAMOND or ROUND adds its shape.
    "Drawing.Format.AdditionalEnclosureStyle":
        lst("NONE", "TYPE1", "TYPE1 DIAMOND", "TYPE1 ROUND", "TYPE2"),
    "Drawing.Format.AdditionalWeldEnclSpaces": rng(0, 99),
    "Drawing.Format.BendRadius": LENGTH,
    "Drawing.Format.BendRepresentation": lst("SQUARE", "ROUND"),
    "Drawing.Format.ComponentLegLength": LENGTH,
    "Drawing.Format.CptTagsStyle": lst("NONE", "TAGS", "TAGS AND DESCRIPTIONS"),
    "Drawing.Format.ElbowRadius": LENGTH,
    "Drawing.Format.ElbowRepresentation": lst("SQUARE", "ROUND"),
    "Drawing.Format.FallCutOff": rng(0, 100),
    "Drawing.Format.FallRepresentation": lst("NONE", "ARROW", "SLOPE"),
    "Drawing.Format.FlangeRotationStyle": lst("ANGLE", "CLOCK"),
    "Drawing.Format.FlowArrowScale": rng(0, 10),
    "Drawing.Format.GhostGapDimension": rng(0, 100, **MM),
    "Drawing.Format.InstIdentification": lst("NONE", "TAG", "SKEY"),
    "Drawing.Format.InsulationStyle": lst("NONE", "HATCHED", "DASHED"),
    "Drawing.Format.MultiPortConnections": lst("SEPARATE", "COMBINED"),
    "Drawing.Format.OrientationFrom": lst("NORTH", "EAST", "SOUTH", "WEST"),
    "Drawing.Format.PartNoSpaces": rng(0, 99),
    "Drawing.Format.SiteAssemblyIDs": lst("NONE", "NUMERIC", "ALPHABETIC"),
    "Drawing.Format.SkewDimStandout": rng(0, 100, **TENTHS, **MM),
    "Drawing.Format.SkewDimStyle": lst("TRIANGLE", "BOX", "NONE"),
    "Drawing.Format.SkewHatchCptGap": rng(0, 10, **TENTHS, **MM),
    "Drawing.Format.SkewHatchCutOff": rng(0, 100, **MM),
    "Drawing.Format.SkewHatchDimText": rng(0, 10, **TENTHS, **MM),
    "Drawing.Format.SkewHatchPipeGap": rng(0, 10, **TENTHS, **MM),
    "Drawing.Format.SkewHatchSpacing": rng(0, 10, **TENTHS, **MM),
    "Drawing.Format.SkewMinCpts": rng(0, 99),
    "Drawing.Format.SkewOverall": lst("NONE", "ALL"),
    "Drawing.Format.SkewRepresentation": lst("HATCHED", "TRIANGLE", "BOX"),
    "Drawing.Format.SkewAngleStyle": lst("DEGREES", "SLOPE"),
    "Drawing.Format.SpecBrkRepresentation": lst("NONE", "BREAK", "ZIGZAG"),
    "Drawing.Format.SpoolIDAllocation": lst("PIPELINE", "DRAWING"),
    "Drawing.Format.SpoolDrawingID": lst("NONE", "DRAWING NUMBER"),
    "Drawing.Format.SpoolIDType": lst("NUMERIC", "ALPHABETIC"),
    "Drawing.Format.SupportIdentification": lst("NONE", "TAG", "SKEY"),
    "Drawing.Format.TapBranchInlineScale": rng(0, 10),
    "Drawing.Format.TapBranchPipeScale": rng(0, 10),
    "Drawing.Format.TeeCrossNS": lst("NONE", "BRANCH", "ALL"),
    "Drawing.Format.TextSize": TEXT_SIZE,
    "Drawing.Format.TracingStyle": lst("NONE", "HATCHED", "DASHED"),
    "Drawing.Format.AngleStyle": lst("DEGREES", "DEGREES-MINUTES"),
    "Drawing.Format.TapBranchSuppression": lst("OFF", "ON"),
    "Drawing.Format.SpoolPrefix": FREE_TEXT,
    # Drawing frame.
    "DrawingFrame.CustomHeight": rng(0, 2000, **MM),
    "DrawingFrame.CustomWidth": rng(0, 2000, **MM),
    "DrawingFrame.DXFUnits": lst("MM", "INCH"),
    "DrawingFrame.TemplateFile": {
        "help": "::/Styles/Detail/DrawingFrame/Object/DrawingFrame_Object_$PROPERTY$.htm"},
    # Switch 71 digits 4-6; the codes are the template codes of the Formats table, 0 for none.
    "DrawingFrame.TemplateFormat": lst("NONE", "DXF", "DGN", "DWG",
                                       mapping=SEP.join(["0", "1", "2", "3"]),
                                       os=71, pos="456"),
    "DrawingFrame.Attributes.DFAttribute.AttributeName":
        lst("Load Attributes DrawingFrame", canvalidate=True),
    "DrawingFrame.Attributes.DFAttribute.Barcode": rng(0, 9),
    "DrawingFrame.Attributes.DFAttribute.RotationAngle": rng(0, 359, units="degrees"),
    "DrawingFrame.Attributes.DFAttribute.TruncationLength": CHARS,
    "DrawingFrame.SymbolTable.Layout":
        lst("VERTICAL", "HORIZONTAL", "VERTICAL MULTIPLE", "HORIZONTAL MULTIPLE"),
    "DrawingFrame.SymbolTable.MaxColumns": rng(0, 99),
    "DrawingFrame.SymbolTable.MaxRows": rng(0, 99),
    "DrawingFrame.SymbolTable.PipeLength": rng(0, 100, **MM),
    "DrawingFrame.SymbolTable.SymbolScale": rng(0, 1000, units="%"),
    "DrawingFrame.SymbolTable.SymbolSelect": lst("ALL", "USED ONLY"),
    "DrawingFrame.SymbolTable.SymbolList": lst("Rich Text"),
    "DrawingFrame.SymbolTable.TextOffsetX": rng(-100, 100, **MM),
    "DrawingFrame.SymbolTable.TextOffsetY": rng(-100, 100, **MM),
    # Material list.
    "MaterialList.ActiveList": lst("Fixed", "Variable", "UserDefined"),
    "MaterialList.BoltDiameterUnits": lst("MM", "INCH"),
    "MaterialList.BoltLengthUnits": lst("MM", "INCH"),
    "MaterialList.ItemCodeLength": rng(0, 40),
    "MaterialList.LinearQuantityStyle": lst("MM", "M", "FT-IN"),
    "MaterialList.MaterialListOverflow": lst("TRUNCATE", "OVERFLOW DRAWING"),
    "MaterialList.MaterialListSplitting": lst("NONE", "BY GROUP"),
    "MaterialList.OverflowDrawingID": lst("NUMERIC", "ALPHABETIC"),
    "MaterialList.WeightsStyle": lst("NONE", "UNIT", "TOTAL"),
    "MaterialList.FixedLayout.TitleblockPos": lst("TOP", "BOTTOM"),
    "MaterialList.Transfers.MLTransfer.NewGroup":
        lst("PIPE", "FITTINGS", "FLANGES", "GASKETS", "BOLTS", "VALVES", "INSTRUMENTS",
            "SUPPORTS", "MISCELLANEOUS"),
    "MaterialList.Transfers.MLTransfer.RecordID": rng(0, 9999),
    "MaterialList.Transfers.MLTransfer.SKEY": FREE_TEXT,
    "MaterialList.UserDefined.ActiveSection": lst("1", "2", "3"),
    "MaterialList.UserDefined.StartX": rng(0, 2000, **MM),
    "MaterialList.UserDefined.StartY": rng(0, 2000, **MM),
    "MaterialList.UserDefined.GroupHeadingX": LENGTH,
    "MaterialList.UserDefined.CategoryHeadingX": LENGTH,
    "MaterialList.UserDefined.AccumulatedPipePosition": rng(0, 1000),
    "MaterialList.UserDefined.AccumulatedPipeQuantity": rng(0, 1000),
    "MaterialList.UserDefined.AccumulatedPipeDesc": rng(0, 1000),
    "MaterialList.UserDefined.SpoolTable.NoColumns": rng(0, 20),
    "MaterialList.UserDefined.SpoolTable.OutputLinesTube": rng(0, 99),
    "MaterialList.UserDefined.SpoolTable.TextHeightMultiple": rng(0, 10),
    "MaterialList.UserDefined.SpoolTable.TextWeight": WEIGHT,
    "MaterialList.CutList.ActiveList": lst("Fixed", "UserDefined"),
    "MaterialList.CutList.IncludeAdditionalMaterial": lst("NO", "YES"),
    "MaterialList.CutList.CutPieceID": lst("NUMERIC", "ALPHABETIC"),
    "MaterialList.CutList.CutPieceSequence": lst("PIPELINE", "SPOOL", "DRAWING"),
    "MaterialList.CutList.FixedLayout.Content": lst("STANDARD", "EXTENDED"),
    "MaterialList.CutList.UserDefined.HorizontalDirection": lst("LEFT", "RIGHT"),
    "MaterialList.CutList.UserDefined.Layout":
        lst("VERTICAL", "HORIZONTAL", "VERTICAL MULTIPLE", "HORIZONTAL MULTIPLE",
            "VERTICAL MULTIPLE ACROSS/DOWN"),
    "MaterialList.CutList.UserDefined.VerticalDirection": lst("UP", "DOWN"),
    # Weld list: "Fixed" is compared exactly, the other two in upper case.
    "WeldList.ActiveList": lst("Fixed", "Variable", "UserDefined"),
    "WeldList.ExtraRPadWelds": lst("0", "1", "2"),
    "WeldList.SlipOnFlangeWelds": lst("0", "1", "2"),
    "WeldList.YTypeWelds": lst("0", "1", "2"),
    "WeldList.ClampWelds": lst("0", "1", "2"),
    # Supplementary files.
    "Supplementary.AuxiliaryPrograms.StartProgram": lst("Existing File"),
    "Supplementary.AuxiliaryPrograms.StartTimeout": rng(0, 3600, units="seconds"),
    "Supplementary.AuxiliaryPrograms.EndProgram": lst("Existing File"),
    "Supplementary.CentreOfGravity.ForDryPipe": lst("PIPELINE", "SPOOL", "DRAWING"),
    "Supplementary.CentreOfGravity.ForWetPipe": lst("PIPELINE", "SPOOL", "DRAWING"),
    "Supplementary.EquipmentTrim.DataFile": lst("EXCLUDE", "INCLUDE"),
    "Supplementary.EquipmentTrim.MaterialFile": lst("EXCLUDE", "INCLUDE"),
    "Supplementary.EquipmentTrim.PartNos": lst("EXCLUDE", "INCLUDE"),
    "Supplementary.RepeatFile.ComponentInfo": lst("NONE", "BASIC", "FULL"),
    "Supplementary.RepeatFile.Content": lst("ALL", "SPOOLS", "PIPELINES"),
    "Supplementary.RepeatFile.SpoolID": lst("EXCLUDE", "INCLUDE"),
    "Supplementary.BendingReport.ReportContents": lst("SUMMARY", "DETAILED"),
    # "CEL" is written as "DGN" in the drawing definition.
    "Supplementary.DetailSketches.FileFormat": lst("CEL", "DGN", "DXF", "DWG"),
    "Supplementary.DetailSketches.NoteFormat": lst("CEL", "DGN", "DXF", "DWG"),
    "Supplementary.DetailSketches.LabelType": lst("CIRCLE", "SQUARE", "NONE"),
    "Supplementary.DetailSketches.SketchPosition": lst("LOCAL", "OVERFLOW"),
    "Supplementary.DetailSketches.NotePosition": lst("LOCAL", "OVERFLOW"),
    "Supplementary.DetailSketches.LabelX": POSITION,
    "Supplementary.DetailSketches.LabelY": POSITION,
    "Supplementary.DetailSketches.SketchHeight": LENGTH,
    "Supplementary.DetailSketches.SketchWidth": LENGTH,
    "Supplementary.DetailSketches.NoteHeight": LENGTH,
    "Supplementary.DetailSketches.NoteWidth": LENGTH,
    "Supplementary.BendingSimulator.BendingProgramTotal": rng(0, 99),
    "Supplementary.BendingSimulator.NominatedBender": FREE_TEXT,
    "Supplementary.BendingSimulator.NominatedMachine": FREE_TEXT,
    "Supplementary.BendingSimulator.TemplateLength": rng(0, 10000, **MM),
    "Supplementary.SpoolAttributes.ReferenceIDLocation": lst("START", "END", "MIDDLE"),
    "Supplementary.SpoolAttributes.SpoolAttEnclosure.AttributeName":
        lst("Load Attributes SpoolAttEnclosure", canvalidate=True),
    "Supplementary.SpoolAttributes.SpoolAttEnclosure.EnclosureType":
        lst("CIRCLE", "SQUARE", "DIAMOND", "ELLIPSE"),
    "Supplementary.TableAttributes.DFTableAttribute.ColumnsNumber": rng(0, 20),
    # "VERTICAL" in any case is the vertical direction.
    "Supplementary.TableAttributes.DFTableAttribute.Direction": lst("HORIZONTAL", "VERTICAL"),
    "Supplementary.TableAttributes.DFTableAttribute.LinesNumber": rng(0, 50),
    "Supplementary.TableAttributes.DFTableAttribute.RotationAngle": {"units": "degrees"},
}

# File entries of the style's two file lists: their file type is a file-list keyword of the
# catalogue, and a data file must exist while a report file needs only its folder.
EXTRA_ROWS = [
    ("Supplementary.DataFiles.VORTANFile.FileType", "String",
     lst("Load DataFile Table", desc="Data file: file-list keyword")),
    ("Supplementary.DataFiles.VORTANFile.FilePath", "String",
     lst("Existing File", desc="Data file: path of the file")),
    ("Supplementary.ReportFiles.VORTANFile.FileType", "String",
     lst("Load ReportFile Table", desc="Report file: file-list keyword")),
    ("Supplementary.ReportFiles.VORTANFile.FilePath", "String",
     lst("Existing Folder", desc="Report file: path of the file")),
    # The alternative texts test their numbers against AtextDefaults themselves; this row offers
    # a host the list of the numbers the generator knows.
    ("AlternativeTexts.AText.VORTANTextID", "Integer",
     lst("Load AtextDefaults Table", desc="Alternative text: number of the generator's text")),
]

# Rules by the last part of the attribute ID (the property name), tried in order, each with the
# data types it applies to.
BY_PROPERTY = [
    (r"(Text)?Font", {"String"}, FONT),
    (r"Justification", {"String"}, JUSTIFICATION),
    (r"FileFormat", {"String"}, FILE_FORMAT),
    (r"Delimiter", {"String"}, DELIMITER),
    (r"\w*Prefix", {"String"}, FREE_TEXT),
    (r"Message\w*Enclosure|SpoolIDEnclosureStyle", {"String"}, lst("FIXED", "VARIABLE")),
    (r"\w*(WeldEnclosure|WeldEnclosureLS|EnclosureStyle|EnclosureLS|IDEnclosure)", {"String"},
     ENCLOSURE),
    (r"\w*(EnclSize|IDSize|EnclosureSize)", {"String"}, ENCLOSURE_SIZE),
    (r"\w*Length", {"String"}, TEXT_LENGTH),
    (r"\w*Accumulation", {"String"}, lst("INDIVIDUAL", "ACCUMULATED")),
    (r"TextSize", {"String"}, TEXT_SIZE),
    (r"Layout", {"String"}, LIST_LAYOUT),
    (r"MLType", {"String"}, ML_TYPE),
    (r"(Section\d)?Content", {"String"}, SECTION_CONTENT),
    (r"\w*Layer", {"Integer"}, LAYERS),
    (r"\w*Colour", {"Integer"}, COLOUR),
    (r"TextWeight", {"Integer"}, WEIGHT),
    (r"TextWidthFactor", {"Integer"}, WIDTH_FACTOR),
    (r"LineSpacing", {"Integer"}, rng(0, 10)),
    (r"WastageArea\d", {"Integer"}, rng(0, 100, units="%")),
    (r"\w*WeldStartNo", {"Integer"}, rng(0, 9999)),
    (r"\w*SelectionFactor", {"Integer"}, rng(0, 100)),
    (r"(Section\d)?MaxEntries|MaxRows|MaxColumns", {"Integer"}, COUNT),
    (r"MaxChars|MaxCharacters|DefaultDescriptionWidth", {"Integer"}, CHARS),
    (r"Start", {"Integer"}, rng(1, 500)),
    (r"UserTextSize", {"Single"}, rng(0, 10, **TENTHS, **MM)),
    (r"TextWidth", {"Single"}, rng(0, 10, **MM)),
    (r"TextHeight", {"Single"}, TEXT_HEIGHT),
    (r"CharHeight|CharWidth", {"Single"}, TEXT_HEIGHT),
    (r"\w*Margin", {"Single"}, rng(0, 100, **MM)),
    (r"ReservedArea\w*", {"Single"}, LENGTH),
    (r"\w*Allowance", {"Single"}, rng(0, 500, **MM)),
    (r"\w*Spacing|ColumnOffset|Section\dYOffset", {"Single"}, SPACING),
    (r"StartX|StartY|XPos|YPos|Offset|HeaderOffset[XY]|DataOffset[XY]", {"Single"}, POSITION),
    (r".*", {"Boolean"}, BOOLEAN),
]

CONTEXT = {
    "": "Style",
    "Drawing": "Drawing",
    "Drawing.Controls": "Drawing controls",
    "Drawing.Content": "Drawing content",
    "Drawing.Dimensions": "Dimensions",
    "Drawing.Welds": "Welds",
    "Drawing.Welds.WeldEnclosures.WeldEnclosure": "Weld enclosure",
    "Drawing.Definitions.Definition": "Drawing definition",
    "Drawing.Layers": "Layers",
    "Drawing.Layers.Layer": "Layer",
    "Drawing.Format": "Drawing format",
    "DrawingFrame": "Drawing frame",
    "DrawingFrame.Attributes.DFAttribute": "Frame text",
    "DrawingFrame.SymbolTable": "Symbol table",
    "MaterialList": "Material list",
    "MaterialList.FixedLayout": "Material list fixed layout",
    "MaterialList.Transfers.MLTransfer": "Material transfer",
    "MaterialList.VariableLayout": "Material list variable layout",
    "MaterialList.VariableLayout.TextColumn": "Material list variable layout column",
    "MaterialList.UserDefined": "Material list user-defined layout",
    "MaterialList.UserDefined.XYColumn": "Material list user-defined column",
    "MaterialList.UserDefined.OneSection": "One-section material list",
    "MaterialList.UserDefined.TwoSection": "Two-section material list",
    "MaterialList.UserDefined.ThreeSection": "Three-section material list",
    "MaterialList.UserDefined.RemarksBox": "Remarks box",
    "MaterialList.UserDefined.SpoolTable": "Spool table",
    "MaterialList.SummaryFile": "Material control file",
    "MaterialList.SummaryFile.TextColumn": "Material control file column",
    "MaterialList.CutList": "Cut list",
    "MaterialList.CutList.FixedLayout": "Cut list fixed layout",
    "MaterialList.CutList.UserDefined": "Cut list table",
    "MaterialList.CutList.UserDefined.XYColumn": "Cut list table column",
    "MaterialList.CutList.SummaryFile": "Cut pipe report",
    "MaterialList.CutList.SummaryFile.TextColumn": "Cut pipe report column",
    "WeldList": "Weld list",
    "WeldList.FixedLayout": "Weld list fixed layout",
    "WeldList.VariableLayout": "Weld list variable layout",
    "WeldList.VariableLayout.TextColumn": "Weld list variable layout column",
    "WeldList.UserDefined": "Weld list user-defined layout",
    "WeldList.UserDefined.XYColumn": "Weld list user-defined column",
    "WeldList.SummaryFile": "Weld summary file",
    "WeldList.SummaryFile.TextColumn": "Weld summary file column",
    "Supplementary.PipeLineAtts": "Pipeline attribute file",
    "Supplementary.HeatTreatment": "Heat treatment file",
    "Supplementary.Fonts": "Font file",
    "Supplementary.AuxiliaryPrograms": "Auxiliary programs",
    "Supplementary.CentreOfGravity": "Centre of gravity",
    "Supplementary.EquipmentTrim": "Equipment trim",
    "Supplementary.ReferencePlanes": "Reference planes",
    "Supplementary.RepeatFile": "Repeat file",
    "Supplementary.BendingReport": "Bending report",
    "Supplementary.DwgInfoFile": "Drawing information file",
    "Supplementary.DwgInfoFile.TextColumn": "Drawing information file column",
    "Supplementary.SpoolInformation": "Spool information file",
    "Supplementary.SpoolInformation.TextColumn": "Spool information file column",
    "Supplementary.SiteWeldFile": "Site weld file",
    "Supplementary.SiteWeldFile.TextColumn": "Site weld file column",
    "Supplementary.DetailSketches": "Detail sketches",
    "Supplementary.BendingSimulator": "Pipe bending",
    "Supplementary.Traceability": "Traceability",
    "Supplementary.Traceability.TextColumn": "Traceability file column",
    "Supplementary.SpoolAttributes": "Spool attributes",
    "Supplementary.SpoolAttributes.SpoolAttEnclosure": "Spool attribute enclosure",
    "Supplementary.TableAttributes.DFTableAttribute": "Table text",
}

# Words of property names spelt out in descriptions.
WORDS = {
    "cpt": "component", "cpts": "components", "encl": "enclosure", "supp": "support",
    "dim": "dimension", "coord": "coordinate", "nos": "numbers", "no": "number",
    "fab": "fabrication", "erect": "erection", "inst": "instrument", "brk": "break",
    "spec": "special", "ns": "nominal size", "exts": "extensions", "ls": "switch copy",
    "pts": "points", "pt": "point", "ml": "material list", "desc": "description",
    "min": "minimum", "max": "maximum", "chars": "characters", "char": "character",
    "seq": "sequence", "cont": "continuation", "misc": "miscellaneous", "iso": "isometric",
    "mat": "material", "titleblock": "title block", "pos": "position", "ids": "IDs",
}

DESCRIPTIONS = {
    "Drawing.Visible": "Drawing: draw the isometric",
    "Drawing.Controls.PostScriptSize": "Drawing controls: PostScript page size",
    "Drawing.Definitions.Definition.DScale": "Drawing definition: scale",
    "MaterialList.UserDefined.SpoolTable.NoColumns": "Spool table: number of columns",
    "Supplementary.RepeatFile.ByPass": "Repeat file: bypass",
    "Supplementary.Traceability.PlotUniquePtNoTable":
        "Traceability: plot the unique part number table",
    "Drawing.Controls.ShowVORTANVer": "Drawing controls: show the generator version",
    "Drawing.Controls.UseI01TypeExts": "Drawing controls: use numbered plot file extensions",
    "Drawing.Controls.AppendStandardExts":
        "Drawing controls: append standard extensions to numbered ones",
    "Drawing.Controls.NoOfDrawings": "Drawing controls: number of drawings",
    "Drawing.Controls.PrintedOutputPageLen": "Drawing controls: printed output page length",
    "Drawing.Content.ShowRPads": "Drawing content: show reinforcing pads",
    "Drawing.Content.ShowBIP": "Drawing content: show branch intersection points",
    "Drawing.Content.ShowTapBrnchCoords": "Drawing content: show tapping branch coordinates",
    "Drawing.Content.ShowEquipConn": "Drawing content: show equipment connections",
    "Drawing.Content.ShowPipeLineCont": "Drawing content: show pipeline continuations",
    "Drawing.Content.ShowCptFlowArrows": "Drawing content: show component flow arrows",
    "Drawing.Content.ShowCoordAtRefItem": "Drawing content: show coordinates at reference items",
    "Drawing.Content.ShowCoordAtSplitPts": "Drawing content: show coordinates at split points",
    "Drawing.Dimensions.SuppDimAsDim": "Dimensions: dimension supports as dimensions",
    "Drawing.Dimensions.FtInTolerance": "Dimensions: feet and inches tolerance",
    "Drawing.Dimensions.BranchCptLimit": "Dimensions: branch component limit",
    "Drawing.Dimensions.TapOnCpt": "Dimensions: tappings on components",
    "Drawing.Dimensions.TapOnPipe": "Dimensions: tappings on pipe",
    "Drawing.Dimensions.VertOption": "Dimensions: vertical dimensioning option",
    "Drawing.Dimensions.USAStyle": "Dimensions: USA style",
    "Drawing.Dimensions.ValveBW": "Dimensions: dimension butt-weld valves",
    "Drawing.Dimensions.ValveCP": "Dimensions: dimension compression valves",
    "Drawing.Dimensions.ValveFL": "Dimensions: dimension flanged valves",
    "Drawing.Dimensions.ValveHY": "Dimensions: dimension hygienic valves",
    "Drawing.Dimensions.ValvePL": "Dimensions: dimension plain-ended valves",
    "Drawing.Dimensions.ValveSC": "Dimensions: dimension screwed valves",
    "Drawing.Dimensions.ValveSW": "Dimensions: dimension socket-weld valves",
    "Drawing.Format.SpecBrkRepresentation": "Drawing format: special break representation",
    "Drawing.Format.TeeCrossNS": "Drawing format: nominal size at tees and crosses",
    "Drawing.Format.TestIso": "Drawing format: test isometric",
    "Drawing.Format.CutPieceEnclosureLS": "Drawing format: cut piece enclosure (switch copy)",
    "Drawing.Format.PartNoEnclosureLS": "Drawing format: part number enclosure (switch copy)",
    "Drawing.Format.SpoolIDEnclosureLS": "Drawing format: spool ID enclosure (switch copy)",
    "MaterialList.Drg1of1OnSingleIsos":
        "Material list: show sheet 1 of 1 on single-sheet isometrics",
    "MaterialList.SpoolsMatchFull": "Material list: spools match the full list",
    "MaterialList.CutList.LengthToCL": "Cut list: lengths to centre lines",
    "MaterialList.Transfers.MLTransfer.RecordID": "Material transfer: record ID",
    "MaterialList.Transfers.MLTransfer.SKEY": "Material transfer: SKEY",
    "WeldList.ExtraRPadWelds": "Weld list: extra reinforcing pad welds",
    "WeldList.YTypeWelds": "Weld list: Y-type welds",
    "Supplementary.TableAttributes.DFTableAttribute.XPos": "Table text: X position",
    "Supplementary.TableAttributes.DFTableAttribute.YPos": "Table text: Y position",
    "DrawingFrame.Attributes.DFAttribute.XPos": "Frame text: X position",
    "DrawingFrame.Attributes.DFAttribute.YPos": "Frame text: Y position",
}

for group, name in (("Fab", "fabrication"), ("Erect", "erection"), ("Offshore", "offshore"),
                    ("FabSupport", "fabrication support"), ("ErectSupport", "erection support"),
                    ("OffshoreSupport", "offshore support")):
    DESCRIPTIONS[f"Drawing.Welds.{group}WeldEnclosureLS"] = \
        f"Welds: {name} weld enclosure (switch copy)"


def split_words(name):
    words = []
    name = name.replace("IDs", "Ids")  # a plural acronym
    for part in re.findall(r"[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+|\d+", name):
        if part.lower() in WORDS:
            words.append(WORDS[part.lower()])
        elif part.isupper():
            words.append(part)  # an acronym or a single letter stays as written
        else:
            words.append(part.lower())
    text = " ".join(words)
    for joined in ("off shore", "on shore", "pipe line"):
        text = text.replace(joined, joined.replace(" ", ""))
    return text


def describe(attribute_id):
    if attribute_id in DESCRIPTIONS:
        return DESCRIPTIONS[attribute_id]
    path, _, prop = attribute_id.rpartition(".")
    return f"{CONTEXT[path]}: {split_words(prop)}"


def rule_for(attribute_id, data_type):
    if attribute_id in EXACT:
        return EXACT[attribute_id]
    prop = attribute_id.rpartition(".")[2]
    for pattern, types, rule in BY_PROPERTY:
        if data_type in types and re.fullmatch(pattern, prop):
            return rule
    return {}


def sql_text(value):
    if value is None:
        return "NULL"
    return "'" + str(value).replace("'", "''") + "'"


def sql_number(value):
    if value is None:
        return "NULL"
    return repr(value) if isinstance(value, float) else str(value)


def make_row(attribute_id, data_type, checked, rule):
    can_validate = rule.get("canvalidate", checked)
    values = rule.get("values")
    low, high = rule.get("min"), rule.get("max")
    # A row that the engine never tests carries no rule, except a Boolean, whose list is
    # offered even when it is not tested.
    if not can_validate and data_type != "Boolean":
        values, low, high = None, None, None
    if can_validate and values is None and low is None:
        raise SystemExit(f"no value list or range for {attribute_id}")
    # The catalogue tells a list from a range by its bounds: a list row has two equal bounds
    # (an empty bound equals nothing, so a row with one would be read as a range).
    if values is not None and low is None and high is None:
        low, high = 0, 0
    help_topic = rule.get("help", attribute_id)
    if attribute_id.startswith("Drawing.Controls."):
        help_topic = None  # the help topic is built from the attribute ID
    return "(" + ", ".join([
        sql_text(attribute_id),
        sql_text(rule["desc"] if "desc" in rule else describe(attribute_id)),
        sql_text(help_topic),
        sql_text(data_type),
        sql_number(rule.get("factor", 1)),
        sql_text(rule.get("units")),
        sql_number(rule.get("os", 0)),
        sql_text(rule.get("pos", "")),
        sql_text(values),
        sql_text(rule.get("mapping")),
        sql_number(low),
        sql_number(high),
        "1" if can_validate else "0",
    ]) + ")"


def main():
    if len(sys.argv) > 2:
        raise SystemExit("usage: make_validation_rows.py [ATTRIBUTE-LIST.tsv]")
    # The list kept beside this script unless another is named.
    source_path = sys.argv[1] if len(sys.argv) == 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "attribute-ids.tsv")
    rows = []
    with open(source_path, newline="", encoding="utf-8") as source:
        for line in csv.DictReader(source, delimiter="\t"):
            attribute_id, data_type = line["AttributeID"], line["DataType"]
            checked = line["Validated"].startswith("yes")
            rows.append(make_row(attribute_id, data_type, checked, rule_for(attribute_id,
                                                                            data_type)))
    for attribute_id, data_type, rule in EXTRA_ROWS:
        rows.append(make_row(attribute_id, data_type, True, rule))
    print("-- Sample data for demonstrating the library: one Validation row per setting of the")
    print("-- object model. Generated by data/tools/make_validation_rows.py; edit the rules there.")
    print("-- Lists are separated by a backslash and have both bounds 0; a range row has MinValue <")
    print("-- MaxValue. Option-switch placements are given only where the system fixes them (switch 71).")
    print("INSERT INTO Validation (AttributeName, Description, HelpString, DataType, Factor,")
    print("    UnitsType, OptionSwitch, Position, ValidValues, ValueMapping, MinValue, MaxValue,")
    print("    CanValidate) VALUES")
    print(",\n".join(rows) + ";")


if __name__ == "__main__":
    main()
