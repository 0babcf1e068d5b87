-- Sample data for demonstrating the library: the classes a drawing definition may apply to, with
-- their kind. Pipelines and their special variants are defined by bore range (VariableBore),
-- continuations, special-status parts and split points are dotted, fittings are defined by item
-- and the rest are miscellaneous items. The kind of SPECIAL-STATUS is derived from its bores.
INSERT INTO DefinitionList (AppliesTo, DefinitionType) VALUES
('PIPELINE',               'VariableBore'),
('SPECIAL-PIPELINE',       'VariableBore'),
('SPECIAL-STATUS',         'Dotted'),
('CONTINUATION',           'Dotted'),
('SPLIT-POINTS',           'Dotted'),
('GENERAL FITTINGS',       'VariableBore'),
('UNDIMENSIONED-BRANCHES', 'VariableBore'),
('BENDS',                  'Fitting'),
('ELBOWS',                 'Fitting'),
('TEES',                   'Fitting'),
('CROSSES',                'Fitting'),
('FLANGES',                'Fitting'),
('VALVES',                 'Fitting'),
('REDUCERS',               'Fitting'),
('DIMENSION-LINES',        'Misc'),
('SUPPORTS',               'Misc'),
('INSULATION',             'Misc'),
('TEXT',                   'Misc');
