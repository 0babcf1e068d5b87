-- The catalogue: six read-only tables. Each column is declared with the type of the values the
-- catalogue hands back (BOOLEAN holds 0 or 1). Key texts that the system compares are NOCASE,
-- because the catalogue compares them without regard to case. No keys or constraints: a site's
-- catalogue may hold anything, and the start-up itself reports names that occur twice.

-- One row per setting (attribute ID): its check, description, help topic, data type, unit factor
-- and option-switch placement.
CREATE TABLE Validation (
    AttributeName TEXT COLLATE NOCASE,
    Description TEXT,
    HelpString TEXT,
    DataType TEXT,
    Factor SINGLE,
    UnitsType TEXT,
    OptionSwitch SMALLINT,
    Position TEXT,
    ValidValues TEXT,
    ValueMapping TEXT,
    MinValue DOUBLE,
    MaxValue DOUBLE,
    CanValidate BOOLEAN
);

-- One row per fixed text of the generator (a negative text number) with its default wording.
CREATE TABLE AtextDefaults (
    VORTANTextID SMALLINT,
    DefaultText TEXT
);

-- One row per class of item that a drawing definition may apply to, with its kind.
CREATE TABLE DefinitionList (
    AppliesTo TEXT COLLATE NOCASE,
    DefinitionType TEXT
);

-- One row per generator attribute: its text number and the attribute domains it may be used in.
CREATE TABLE AttMapValidation (
    VortanAttributeName TEXT COLLATE NOCASE,
    TextID SMALLINT,
    DrawingFrame BOOLEAN,
    User BOOLEAN,
    MaterialListStyles BOOLEAN,
    MaterialListSummary BOOLEAN,
    WeldListStyles BOOLEAN,
    WeldListSummary BOOLEAN,
    WeldEnclosures BOOLEAN,
    CutListStyles BOOLEAN,
    CutListSummary BOOLEAN,
    SiteWeldFile BOOLEAN,
    TraceabilityFile BOOLEAN,
    SpoolInformationFile BOOLEAN,
    DwgInfoFile BOOLEAN,
    SpoolAttEnclosure BOOLEAN
);

-- One row per file that a style names in the generator's file list: the object that owns it, its
-- keyword there, whether it is the append-mode variant, and whether it may be a data or report file.
CREATE TABLE SupplementaryFiles (
    KSObject TEXT COLLATE NOCASE,
    FLSName TEXT COLLATE NOCASE,
    AppendFile BOOLEAN,
    DataFile BOOLEAN,
    ReportFile BOOLEAN
);

-- One row per drawing-frame template format: the output format it goes with and the template
-- file's extension (without its full stop; Null when the format takes no template).
CREATE TABLE Formats (
    TemplateFormat SMALLINT,
    OutputFormat SMALLINT,
    TemplateExtension TEXT COLLATE NOCASE
);
