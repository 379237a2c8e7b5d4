-- The unit-fund family of the registrars' format (schema type PARTAD_RCI): its one version
-- "FRCI_08_02" for the instruction to deliver and the request for information, which
-- "Распоряжение по РКИ" offers. A document of it is entered on the later formats' pages and
-- written as the latest registrar format writes it, under its own version text. The XSD body
-- comes with the installation.
insert into xml_schemas (xml_schema_id, description, version, schema_type) values
    (47382, 'Распоряжение по РКИ FRCI_08_02', 'FRCI_08_02', 'PARTAD_RCI');
insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) values
    (13982, 139, 47382),
    (14082, 140, 47382);
insert into order_views (order_desc_id, editor_uid, page_number, doc_version_id) values
    (139, 'trz_stnd', 1, 13982), (139, 'pg_InstToDeliver2', 2, 13982),
    (139, 'trzfiles', 3, 13982),
    (140, 'trz_stnd', 1, 14082), (140, 'Pg_ReqForStatement2', 2, 14082),
    (140, 'trzfiles', 3, 14082);
