-- The RZQ bank's four depository documents: a change of client or account details (3RZQ01), a
-- request for a statement (3RZQ02), an instruction to deliver (3RZQ03) and one to receive
-- securities (3RZQ04). Each is a transit document on its descriptor (301-304) whose body is a
-- header row of depo_order_adm or depo_order_inv, written as XML by code of its own by root
-- and version "1.2". The XSD templates of the bank's paper forms arrive with its directory
-- updates, per distribution centre and form code, under schema type "RZQ". The registration
-- page "rzq_stnd" comes before the body page.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('3RZQ01', 3, 'Y', 'TRANZIT', 'Поручение депо на административную операцию'),
    ('3RZQ02', 3, 'Y', 'TRANZIT', 'Поручение депо на информационную операцию'),
    ('3RZQ03', 3, 'Y', 'TRANZIT', 'Поручение депо на списание/ снятие с хранения/ учета ЦБ'),
    ('3RZQ04', 3, 'Y', 'TRANZIT', 'Поручение депо на зачисление/ принятие на хранение/ учет ЦБ');
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (301, 'MODIFICATION_CLIENT_OR_ACCOUNT_DTLS_DEPO', 1, '1.2', null, 'doc_unloader'),
    (302, 'REQUEST_FOR_STATEMENT_DEPO', 1, '1.2', null, 'doc_unloader'),
    (303, 'INSTRUCTION_TO_DELIVER_DEPO', 1, '1.2', null, 'doc_unloader'),
    (304, 'INSTRUCTION_TO_RECEIVE_DEPO', 1, '1.2', null, 'doc_unloader');
insert into xml_schemas (xml_schema_id, description, version, schema_type) values
    (48512, 'Поручение депо РЗК 1.2', '1.2', 'RZQ');
insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id,
                               xml_schema_id, body_table) values
    (301, '3RZQ01', 'Y', 301, 48512, 'depo_order_adm'),
    (302, '3RZQ02', 'Y', 302, 48512, 'depo_order_adm'),
    (303, '3RZQ03', 'Y', 303, 48512, 'depo_order_inv'),
    (304, '3RZQ04', 'Y', 304, 48512, 'depo_order_inv');
insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) values
    (30112, 301, 48512), (30212, 302, 48512), (30312, 303, 48512), (30412, 304, 48512);
insert into order_views (order_desc_id, editor_uid, page_number) values
    (301, 'rzq_stnd', 1), (301, 'RZQ_OrderAdm', 2),
    (302, 'rzq_stnd', 1), (302, 'RZQ_OrderInfo', 2),
    (303, 'rzq_stnd', 1), (303, 'RZQ_OrderInvDeliver', 2),
    (304, 'rzq_stnd', 1), (304, 'RZQ_OrderInvRecv', 2);
insert into doc_type_categories (doc_tc_id, order_type_id) values
    ('RZQ', '3RZQ01'), ('RZQ', '3RZQ02'), ('RZQ', '3RZQ03'), ('RZQ', '3RZQ04');
