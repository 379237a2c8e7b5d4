-- The instruction to deliver (4RESTR01) and the request for information (4RESTR02) sent to a
-- registrar. Each has a descriptor of the old format "2" (126, 127; its version-1 pages) and an
-- active one of the later formats (139, 140; version-2 pages) whose versions the new-document
-- dialog offers. Both are written by code of their own by root and version; the schemas' XSD
-- bodies come with the installation.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('4RESTR01', 3, 'Y', 'TRANZIT', 'Передаточное распоряжение'),
    ('4RESTR02', 3, 'Y', 'TRANZIT', 'Распоряжение на предоставление информации');
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (126, 'INSTRUCTION_TO_DELIVER', 1, '2', null, 'doc_unloader'),
    (127, 'REQUEST_FOR_STATEMENT', 1, '2', null, 'doc_unloader'),
    (139, 'INSTRUCTION_TO_DELIVER', 2, '1.1', null, 'doc_unloader'),
    (140, 'REQUEST_FOR_STATEMENT', 2, '1.1', null, 'doc_unloader');
insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id,
                               body_table) values
    (126, '4RESTR01', 'N', 126, 'pg_InstToDeliver'),
    (127, '4RESTR02', 'N', 127, 'pg_ReqForStatement'),
    (139, '4RESTR01', 'Y', 139, 'pg_InstToDeliver'),
    (140, '4RESTR02', 'Y', 140, 'pg_ReqForStatement');
insert into xml_schemas (xml_schema_id, description, version, schema_type) values
    (47000, 'Распоряжение в реестр 2', '2', 'PARTAD'),
    (47011, 'Распоряжение в реестр 1.1', '1.1', 'PARTAD'),
    (47012, 'Распоряжение в реестр 1.2', '1.2', 'PARTAD'),
    (47020, 'Распоряжение в реестр 2.0', '2.0', 'PARTAD'),
    (47071, 'Распоряжение в реестр FRD_07_01', 'FRD_07_01', 'PARTAD');
insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) values
    (12600, 126, 47000),
    (12700, 127, 47000),
    (13911, 139, 47011), (13912, 139, 47012), (13920, 139, 47020), (13971, 139, 47071),
    (14011, 140, 47011), (14012, 140, 47012), (14020, 140, 47020), (14071, 140, 47071);
-- The page of a document follows its version: the old format's page, or the later formats'.
insert into order_views (order_desc_id, editor_uid, page_number, doc_version_id) values
    (126, 'trz_stnd', 1, 12600), (126, 'pg_InstToDeliver', 2, 12600),
    (126, 'trzfiles', 3, 12600),
    (127, 'trz_stnd', 1, 12700), (127, 'Pg_ReqForStatement', 2, 12700),
    (127, 'trzfiles', 3, 12700),
    (139, 'trz_stnd', 1, 13911), (139, 'pg_InstToDeliver2', 2, 13911),
    (139, 'trzfiles', 3, 13911),
    (139, 'trz_stnd', 1, 13912), (139, 'pg_InstToDeliver2', 2, 13912),
    (139, 'trzfiles', 3, 13912),
    (139, 'trz_stnd', 1, 13920), (139, 'pg_InstToDeliver2', 2, 13920),
    (139, 'trzfiles', 3, 13920),
    (139, 'trz_stnd', 1, 13971), (139, 'pg_InstToDeliver2', 2, 13971),
    (139, 'trzfiles', 3, 13971),
    (140, 'trz_stnd', 1, 14011), (140, 'Pg_ReqForStatement2', 2, 14011),
    (140, 'trzfiles', 3, 14011),
    (140, 'trz_stnd', 1, 14012), (140, 'Pg_ReqForStatement2', 2, 14012),
    (140, 'trzfiles', 3, 14012),
    (140, 'trz_stnd', 1, 14020), (140, 'Pg_ReqForStatement2', 2, 14020),
    (140, 'trzfiles', 3, 14020),
    (140, 'trz_stnd', 1, 14071), (140, 'Pg_ReqForStatement2', 2, 14071),
    (140, 'trzfiles', 3, 14071);
-- Both go to registrars.
insert into doc_type_categories (doc_tc_id, order_type_id) values
    ('RPO', '4RESTR01'), ('RPO', '4RESTR02');

-- The kinds of information a request asks for: codes of the version-1 page, PARTAD codes of
-- the version-2 page.
insert into o_rep_forms (rep_form, order_type, version, description, order_desc_id) values
    ('1', '4RESTR02', 1, 'Выписка из реестра', null),
    ('2', '4RESTR02', 1, 'Справка об операциях, проведенных по счету', null),
    ('3', '4RESTR02', 1, 'Уведомление о проведении операции', null),
    ('4', '4RESTR02', 1, 'Справка о наличии', null),
    ('HOLD', '4RESTR02', 2, 'Выписка из реестра, справка об остатках ценных бумаг', null),
    ('TRAN', '4RESTR02', 2, 'Справка о движении ценных бумаг', null),
    ('CONF', '4RESTR02', 2, 'Уведомление о проведении операции', null),
    ('AVAI', '4RESTR02', 2, 'Справка о наличии ценных бумаг', null);

-- The kinds of basis of a version-1 instruction; "00" is named by the clerk.
insert into display_values (group_id, field_name, field_value, display_value, in_use) values
    ('TRANZIT', 'based_type', '00', 'Иное основание', 'Y'),
    ('TRANZIT', 'based_type', '01', 'Договор купли-продажи', 'Y'),
    ('TRANZIT', 'based_type', '02', 'Договор мены', 'Y'),
    ('TRANZIT', 'based_type', '03', 'Договор дарения', 'Y'),
    ('TRANZIT', 'based_type', '04', 'Наследование', 'Y'),
    ('TRANZIT', 'based_type', '05', 'Решение суда', 'Y');
