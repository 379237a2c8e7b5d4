-- The settlement REPO request (2200) has one format, version "1.0" of the credit documents
-- (schema type CREDI_DEAL): the new-document dialog picks it for the request without showing
-- it, and refuses the request while no such version is there.
insert into xml_schemas (xml_schema_id, description, version, schema_type) values
    (46101, 'Заявка на сделку РЕПО 1.0', '1.0', 'CREDI_DEAL');
insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) values
    (46101, 311, 46101);
