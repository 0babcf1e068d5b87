-- Sample data for demonstrating the library: the files that a style names in the generator's
-- file list. KSObject is the object path of the setting that owns the file; an object with an
-- append mode has one row per mode. DataFile and ReportFile mark the keywords that may stand in
-- the style's data-file and report-file lists.
INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile, DataFile, ReportFile) VALUES
-- The style's own exported files; a data-file entry of the same keyword replaces the generated one.
('Style.OptionSwitchesLong',          'OPTION-SWITCHES-LONG',          0, 1, 0),
('Style.DrawingDefinition',           'DRAWING-DEFINITION',            0, 1, 0),
('Style.AlternativeText',             'ALTERNATIVE-TEXT',              0, 1, 0),
('Style.PositionedText',              'POSITIONED-TEXT',               0, 1, 0),
('Style.MaterialListDefinition',      'MATERIAL-LIST-DEFINITION',      0, 1, 0),
('Style.WeldingDefinition',           'WELDING-DEFINITION',            0, 1, 0),
('Style.TitleBlock',                  'TITLE-BLOCK',                   0, 1, 0),
('Style.SpecialInstruments',          'SPECIAL-INSTRUMENTS',           0, 1, 0),
-- Read by the option-switch export itself, never listed.
('Style.OptionSwitchOverride',        'OPTION-SWITCH-OVERRIDE',        0, 1, 0),
-- Auxiliary programs.
('Style.PersonalVortanStart',         'PERSONAL-VORTAN-START',         0, 0, 0),
('Style.PersonalVortanOnError',       'PERSONAL-VORTAN-ON-ERROR',      0, 0, 0),
('Style.PersonalVortanFinish',        'PERSONAL-VORTAN-FINISH',        0, 0, 0),
-- Folders and the frame template.
('Drawing.Controls',                  'DRAWINGS',                      0, 0, 0),
('DrawingFrame',                      'DRAWING-FRAME',                 0, 0, 0),
('Supplementary.DetailSketches',      'DETAIL-SKETCHES',               0, 0, 0),
-- Data files.
('Supplementary.Fonts',               'FONT-FILE',                     0, 1, 0),
('Supplementary.PipeLineAtts',        'PIPELINE-ATTRIBUTE-FILE',       0, 1, 0),
('Supplementary.HeatTreatment',       'HEATTREATMENT/NDE-FILE',        0, 1, 0),
('Supplementary.ReferencePlanes',     'REFERENCE-PLANES-FILE',         0, 1, 0),
('Supplementary.SpoolAttributes',     'SPOOL-ATTRIBUTE-FILE',          0, 1, 0),
-- Report files; a keyword that contains "-APPEND" is the append-mode variant.
('Supplementary.RepeatFile',          'REPEAT-FILE',                   0, 0, 1),
('Supplementary.BendingReport',       'BENDING-REPORT',                0, 0, 1),
('Supplementary.BendingReport',       'BENDING-REPORT-APPEND',         1, 0, 1),
('Supplementary.DwgInfoFile',         'DRAWING-CROSS-REF-FILE',        0, 0, 1),
('Supplementary.SpoolInformation',    'SPOOL-INFORMATION-FILE',        0, 0, 1),
('Supplementary.SiteWeldFile',        'SITE-WELD-INFORMATION-FILE',    0, 0, 1),
('Supplementary.Traceability',        'TRACEABILITY-FILE',             0, 0, 1),
('MaterialList.SummaryFile',          'MATERIAL-CONTROL-FILE',         0, 0, 1),
('MaterialList.SummaryFile',          'MATERIAL-CONTROL-FILE-APPEND',  1, 0, 1),
('MaterialList.CutList.SummaryFile',  'CUT-PIPE-REPORT',               0, 0, 1),
('MaterialList.CutList.SummaryFile',  'CUT-PIPE-REPORT-APPEND',        1, 0, 1),
('WeldList.SummaryFile',              'WELD-SUMMARY-FILE',             0, 0, 1),
('WeldList.SummaryFile',              'WELD-SUMMARY-FILE-APPEND',      1, 0, 1),
-- The message file belongs to no setting: a report-file entry of this keyword replaces the one
-- that the file list generates.
(NULL,                                'MESSAGE',                       0, 0, 1);
