-- Transit documents made on this workstation: the columns the new-document dialogs and the
-- transit pages write into a version, the registrars the registry orders go to, the parties
-- known to an agreement, and the seeded transit and file document types.

-- doc_code: the registry document's code (RCI orders); validate_on_check 'Y' when the
-- version's parameter file is checked against its schema before signing.
alter table tranzit_docs add column doc_code varchar(50);
alter table tranzit_docs add column validate_on_check varchar(1);

-- The registrars among the persons (their columns are added with the persons' in 150).
create view q_registrators as
select * from persons where is_registrator = 'Y';

-- The parties known to belong to an agreement (filled from a subscription list's sides).
create table trzt_agr_contragents (
    agrement_code varchar(12) not null,
    person_code   varchar(12) not null,
    commentary    varchar(128),
    constraint trzt_agr_contragents_key primary key (agrement_code, person_code)
);

-- Seeded types. QVT0STND: the untyped transit document (descriptor 85: the letters page lists
-- the letters of descriptors 85 to 87). 4RESTR08: the registry order of owner lists, its one
-- file an owner register (REGISTER_OF_SHAREHOLDERS) in the registrars' format 1.2. FILEDOC: a
-- plain file document for the depository, sent under the output name of its file type.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('QVT0STND', 3, 'Y', 'TRANZIT', 'Нетипизированный документ'),
    ('4RESTR08', 3, 'Y', 'TRANZIT', 'Распоряжение на предоставление списка владельцев'),
    ('FILEDOC', 3, 'Y', 'FILES', 'Прочий документ');
-- A received 4RESTR08 is told by its file's root and format version: the template names the
-- root, the versions are those of its document versions (doc_versions), and the template itself
-- has no version of its own, so an owner register answering an order 62 (template 146) is never
-- taken for it. It holds no text: the document is written and read as the file it carries.
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (34008, 'REGISTER_OF_SHAREHOLDERS', 1, null, null, null);
insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id) values
    (85, 'QVT0STND', 'Y', null),
    (34008, '4RESTR08', 'Y', 34008),
    (34090, 'FILEDOC', 'Y', null);
insert into xml_schemas (xml_schema_id, description, version, schema_type) values
    (34008, 'Распоряжение в реестр 1.2', '1.2', 'PARTAD');
insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) values
    (34008, 34008, 34008);
insert into order_views (order_desc_id, editor_uid, page_number) values
    (85, 'trz_stnd', 1), (85, 'trzfiles', 2),
    (34008, 'trz_stnd', 1), (34008, 'trzfiles', 2),
    (34090, 'file_doc', 1), (34090, 'filefiles', 2);
insert into file_types (file_type, description, file_name_template, allowed_ext) values
    ('FILEDOC', 'Прочий документ', ':c::ot::dd::n4:.*', '*.*');
-- 4RESTR08 goes to registrars: their recipients and format versions.
insert into doc_type_categories (doc_tc_id, order_type_id) values ('RPO', '4RESTR08');

-- The participants that are distribution centres of a bank (distribution_center 'RZQ': the
-- RZQ bank's depository, to which its depository orders go; 'SLF' the workstation's own
-- depositor, which the security card enters as the centre of the securities it adds), with the
-- centre's name.
create table distribution_centers (
    person_code         varchar(12) not null,
    distribution_center varchar(12) not null,
    name                varchar(120),
    constraint distribution_centers_key primary key (person_code, distribution_center)
);

-- Stored XSL transforms a document of doc_type (its type name) may be saved through: file_body
-- the zipped style sheet (its first entry) with what it includes, ext the extension of the
-- result, dos 'Y' when the result is rewritten in the DOS code page.
create table transforms (
    transform_id integer primary key,
    description  varchar(100),
    doc_type     varchar(50),
    ext          varchar(10) default 'xml',
    file_body    {blob},
    dos          varchar(1)
);

-- The answers a version receives: the depository's (qvt_letter_id, qvt_recept_time) and the
-- recipient's (recipient_letter_id, recipient_deliv_time), and when the originator's receipt
-- went out (orig_conf_send_time).
alter table tranzit_docs add column qvt_letter_id varchar(50);
alter table tranzit_docs add column qvt_recept_time {datetime};
alter table tranzit_docs add column recipient_letter_id varchar(50);
alter table tranzit_docs add column recipient_deliv_time {datetime};
alter table tranzit_docs add column orig_conf_send_time {datetime};

-- The reasons an answer gives for a version: checking_type 'QVT' the depository's, 'RCP' the
-- recipient's; severity 'ERR' or 'WRN'. The key comes from the insert's returning.
create table tranzit_doc_checkings (
    tranzit_checking_id {autoid},
    tranzit_doc_id integer not null,
    checking_type  varchar(3),
    severity       varchar(3),
    description    varchar(1024)
);
create index tranzit_doc_checkings_doc on tranzit_doc_checkings (tranzit_doc_id);

-- The envelope a document type travels in: ident_code a type code or a LIKE pattern of codes,
-- envelope 'CLS', 'OPN' or another code (given in the document), in_use 'Y' for rows in force.
create table tedics (
    ident_code varchar(50) not null,
    envelope   varchar(3),
    in_use     varchar(1),
    constraint tedics_key primary key (ident_code)
);
