-- Sample data for demonstrating the library: the drawing-frame template formats. The codes are
-- those of the value mappings of DrawingFrame.TemplateFormat (switch 71, digits 4-6) and
-- Drawing.Controls.OutputFormat (switch 71, digits 1-3). Output formats that take no template
-- have template code 0 and no extension.
INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES
(1, 1, 'dxf'),
(2, 2, 'dgn'),
(3, 3, 'dwg'),
(0, 4, NULL),
(0, 5, NULL);
