-- The catalog of order formats and the rows that tie a document to one: order descriptors
-- (one per format of an order type; isactive 'Y' for the format in use), the order types'
-- periods, XML templates, transit documents, reports and owner-list notices. The directories
-- own and fill most of them; these are the columns the program reads.

-- body_table: the table of the order's body, keyed by doc_id.
create table order_descriptors (
    order_desc_id   integer primary key,
    order_type_id   varchar(8),
    isactive        varchar(1),
    body_table      varchar(30),
    template_id     integer,
    xml_template_id integer,
    xml_schema_id   integer
);

-- period, hde_def_period, hde_max_period: in months; in_use 'Y' once the type was switched to
-- a newer format. doc_type: the document type the order type makes ('ORDER', 'TRANZIT', ...).
create table order_codes (
    order_type_id  varchar(8) not null,
    period         integer,
    hde_def_period integer,
    hde_max_period integer,
    in_use         varchar(1),
    doc_type       varchar(8),
    order_name     varchar(255),
    constraint order_codes_key primary key (order_type_id)
);

create table xml_templates (
    xml_template_id      integer primary key,
    xml_template_version integer
);

-- A transit document's versions; is_current 'Y' marks the one in force.
create table tranzit_docs (
    tranzit_doc_id  {autoid},
    doc_id          integer,
    order_desc_id   integer,
    doc_version_id  integer,
    is_current      varchar(1),
    originator_code varchar(12),
    conversation_id varchar(50),
    max_delivery_time {datetime}
);
create index tranzit_docs_doc on tranzit_docs (doc_id);
create view v_current_trzt_docs as
select doc_id, order_desc_id, doc_version_id, is_current, originator_code
from tranzit_docs where is_current = 'Y';

-- The output form of a received report.
create table reports (
    doc_id   integer primary key,
    out_form varchar(10)
);

-- The provision of an owner-list notice: 'M', 'O', 'N' or 'C' (none read as 'N').
create table ol_advice (
    doc_id    integer primary key,
    provision varchar(1)
);

-- The descriptor a document was made by: orders through orders, transit documents through
-- their current version.
create view doc_order_desc as
select o.doc_id, o.order_desc_id, d.doc_type
from orders o inner join documents d on d.doc_id = o.doc_id
union all
select t.doc_id, t.order_desc_id, d.doc_type
from tranzit_docs t inner join documents d on d.doc_id = t.doc_id
where t.is_current = 'Y';

-- Statements stored per descriptor, run in the order of num: sql_type 'CPY' copies an order's
-- body, 'SGN' gives its text to sign, 'DBF', 'XML', 'RPT' its unloading and reports. sql_str is
-- formatted with code-made values only (table names, integer ids); sql_id is a short code.
-- For a 'DBF' statement, description lists the fields (";"-separated) written again on each
-- further row of an order and sec_id names the DBF field that points back to its first row.
create table sqls (
    sql_id      varchar(12) primary key,
    sql_str     text,
    description varchar(255),
    sec_id      varchar(10)
);

create table sql_descriptors (
    order_desc_id integer not null,
    sql_id        varchar(12) not null,
    sql_type      varchar(3) not null,
    num           integer
);
create index sql_descriptors_desc on sql_descriptors (order_desc_id, sql_type);
