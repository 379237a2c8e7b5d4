-- What the XML writer reads beyond the order catalog: the templates' own columns, the transit
-- versions' exchange columns and the files sent or received with a transit version.

-- xml_template: the template text, or 'doc_unloader' for a kind written by code of its own;
-- xml_template_name: the template's name (the root element for such kinds); sql_id: the
-- template's own statement in sqls (may be empty); xml_version: the format version it writes.
-- Newer templates of a name have a higher xml_template_version.
alter table xml_templates add column xml_template_name varchar(50);
alter table xml_templates add column xml_template text;
alter table xml_templates add column sql_id varchar(12);
alter table xml_templates add column xml_version varchar(6);
create index xml_templates_name on xml_templates (xml_template_name);

-- Flags are 'Y', 'N' or '?' (not said): encrypted = a closed package, store_in_qvt = the
-- depository keeps the files, delivery_timed_out = the delivery term has passed.
alter table tranzit_docs add column recipient_code varchar(12);
alter table tranzit_docs add column contragent_code varchar(12);
alter table tranzit_docs add column depositary_code varchar(12);
alter table tranzit_docs add column encrypted varchar(1);
alter table tranzit_docs add column store_in_qvt varchar(1);
alter table tranzit_docs add column delivery_timed_out varchar(1);
alter table tranzit_docs add column mail_type varchar(20);
alter table tranzit_docs add column mail_address varchar(255);
alter table tranzit_docs add column subject varchar(255);
alter table tranzit_docs add column comment varchar(255);
alter table tranzit_docs add column letter_guid varchar(38);
alter table tranzit_docs add column send_time {datetime};

-- A file of a transit version (the attached parameter file 'TRZT_PRM' among them): the name it
-- travels under, the id the partner knows it by and the depository's storage id.
create table tranzit_files_dtl (
    file_id            integer primary key,
    tranzit_doc_id     integer,
    sendfilename       varchar(12),
    contr_doc_id       integer,
    recipient_doc_id   integer,
    store_in_qvt       varchar(1) not null,
    encrypted          varchar(1),
    delivery_timed_out varchar(1),
    qvt_storage_doc_id varchar(50),
    max_delivery_time  {datetime}
);
create index tranzit_files_dtl_doc on tranzit_files_dtl (tranzit_doc_id);
