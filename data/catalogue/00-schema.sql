CREATE TABLE Validation (AttributeName TEXT);
