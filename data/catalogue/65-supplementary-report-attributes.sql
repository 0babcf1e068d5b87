-- Sample data: further generator attributes that the supplementary report files may list (the
-- site-weld, drawing cross-reference, spool information and traceability files), beside those the
-- attribute table admits in their domains already. Applied after the attribute table's rows.
UPDATE AttMapValidation SET SiteWeldFile = 1 WHERE VortanAttributeName IN ('WELD-SIZE', 'SPOOL-IDENTIFIER', 'PIPING-SPEC');
UPDATE AttMapValidation SET DwgInfoFile = 1 WHERE VortanAttributeName IN ('DATE', 'PROJECT', 'PIPING-SPEC');
UPDATE AttMapValidation SET SpoolInformationFile = 1 WHERE VortanAttributeName IN ('DRAWING-NUMBER', 'PIPING-SPEC');
UPDATE AttMapValidation SET TraceabilityFile = 1 WHERE VortanAttributeName IN ('DESCRIPTION', 'SPOOL-IDENTIFIER', 'PIPELINE-REFERENCE');
