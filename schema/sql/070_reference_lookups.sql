-- Reference rows the document store looks names and codes up in, and the stored print
-- templates, XSD schemas and help pages it writes out to files. The directories own and fill
-- most of them; these are the columns the store reads.

-- Securities and their issuers. sec_type_07 is a code of security_type_07 (the group of the
-- security for income payments); state_regi is the state registration number; issuer_code the
-- issuer (or the managing company of investment units); dc the distribution centre that keeps
-- the row; qvt_dcc_bridge marks securities settled over the bridge to the clearing centre.
create table securities (
    security_c       varchar(12) primary key,
    short_name       varchar(120),
    sec_type_07      varchar(10),
    state_regi       varchar(40),
    registrator_code varchar(12),
    issuer_code      varchar(12),
    isin_code        varchar(12),
    qvt_dcc_bridge   varchar(1),
    dc               varchar(3)
);
create view v_securities as
select security_c, short_name, state_regi, registrator_code, issuer_code, sec_type_07,
       isin_code, qvt_dcc_bridge, dc
from securities;

-- The issues of securities held at a registrar or depository (person_code); in_use 'Y' for
-- those in use.
create table issue_codes (
    security_code varchar(12),
    person_code   varchar(12),
    in_use        varchar(1)
);

-- Settlement places: a registrar or depository (person_code, dep_code) or a place known by its
-- BIC; in_use 'Y' for the places offered.
create table settl_places (
    settl_place_id integer primary key,
    person_code    varchar(12),
    settl_bic      varchar(11),
    settl_name     varchar(120),
    in_use         varchar(1),
    dep_code       varchar(12),
    dep_name       varchar(120)
);

create table issuers (
    person_code varchar(12) primary key,
    short_name  varchar(120)
);

create table security_type_07 (
    issue_type varchar(10) primary key,
    issue_name varchar(120)
);

-- Participants of the depository as counterparties of orders.
create table persons (
    person_code varchar(12) primary key,
    short_name  varchar(120)
);
-- Counterparties the lookups offer: the branches and entrustors of the own depositor
-- (q_contrag), and besides them the investors (q_CTOSD_contr). The directories narrow them.
create view q_contrag as
select person_code, short_name from persons;
create view q_ctosd_contr as
select person_code, short_name from persons;

create table accounts (
    person_code  varchar(12),
    account_type varchar(10),
    account_code varchar(20)
);

-- Signature keys of participants, by key id.
create table sig_keys (
    key_id      varchar(255),
    person_code varchar(12)
);

-- Counterparties of transit documents: contragent_type 'D' for a depositor (found by person
-- code), 'C' for a client (found by INN).
create table trzt_contragents (
    person_code     varchar(12),
    inn             varchar(12),
    contragent_type varchar(1),
    location        varchar(255),
    address         varchar(255)
);

-- Help pages (HTML) by id, such as 'BIG_SIZE'.
create table help_files (
    help_id   varchar(10) primary key,
    help_file {blob}
);

-- Print templates and their style sheets, and which descriptor (an order descriptor or a
-- transit document version) prints with which; isactive 'Y' marks the one in use.
create table rpt_templates (
    print_form_id integer primary key,
    rpt_template  {blob},
    css_template  {blob}
);
create table rpt_rel_od (
    order_desc_id  integer,
    print_form_id  integer,
    isactive       varchar(1),
    doc_version_id integer
);

-- XSD schemas of document formats and the transit document versions that use them.
create table xml_schemas (
    xml_schema_id integer primary key,
    description   varchar(32),
    xml_schema    {blob},
    version       varchar(20),
    schema_type   varchar(20)
);
create table doc_versions (
    doc_version_id integer primary key,
    order_desc_id  integer,
    xml_schema_id  integer
);
