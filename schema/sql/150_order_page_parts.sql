-- What the shared parts of order pages read and write: the securities rules, the tab value
-- lists, the state answers of accepted orders, the reports and packages of an order, and the
-- directory tables and views of persons, accounts and sections that the pages look codes up
-- in. The directories own and fill the directory rows; these are the columns the pages use.

-- Field rules of the securities lists, by descriptor and variant: required 1 an error for an
-- empty value, length a warning for a value of another length, check_type 'R' only Latin
-- letters, digits and .,-()+:?.
create table sec_checks (
    order_desc_id integer not null,
    variant       varchar(50) not null,
    field_name    varchar(50) not null,
    required      smallint,
    length        smallint,
    caption       varchar(50),
    check_type    varchar(1),
    constraint sec_checks_key primary key (order_desc_id, variant, field_name)
);

-- Short value lists of an order, told apart by tab_type ('AT' account types, 'ST' section
-- types, 'DC' depositors, 'AC' accounts, 'SC' sections, 'DP' depositories); tab_id is unique
-- within the document over all kinds.
create table o84_tabs (
    doc_id    integer not null,
    tab_id    integer not null,
    tab_type  varchar(2),
    tab_value varchar(255),
    constraint o84_tabs_key primary key (doc_id, tab_id)
);

-- The newest information line of each document: the depository's last answer on the state of
-- an accepted order.
create view v_order_request as
select i.doc_id, i.info_text, i.info_date
from docs_info i
where i.doc_info_id = (select max(n.doc_info_id) from docs_info n where n.doc_id = i.doc_id);

-- The reports the depository sent for an order (order_doc_id: the order's doc_id), and the
-- received packages the imported files came in.
alter table reports add column order_doc_id integer;
create index reports_order on reports (order_doc_id);
create table imp_packages (
    package_id integer primary key,
    file_id    integer
);
alter table imp_files add column package_id integer;

-- isactive 'N': the security is no longer traded; its code is not offered or named.
alter table securities add column isactive varchar(1) default 'Y';

-- Persons of the directory: depositors (is_deponent 'Y'), clients and investors (is_client),
-- branches and entrustors (is_entrustor), with the questionnaire columns under the names
-- ankets uses (f_or_p 'J' a legal entity, 'I' an individual).
alter table persons add column name text;
alter table persons add column f_or_p varchar(1);
alter table persons add column person_id integer;
alter table persons add column self_code varchar(12);
alter table persons add column rts_code varchar(12);
alter table persons add column dc varchar(3);
alter table persons add column is_deponent varchar(1);
alter table persons add column is_client varchar(1);
alter table persons add column is_entrustor varchar(1);
alter table persons add column latin_name varchar(60);
alter table persons add column country_c varchar(2);
alter table persons add column region_c varchar(4);
alter table persons add column num_reg varchar(21);
alter table persons add column docum_type varchar(1);
alter table persons add column docum_ser varchar(10);
alter table persons add column inn varchar(12);
alter table persons add column iin varchar(6);
alter table persons add column own_bic varchar(9);
alter table persons add column rat_o_date {datetime};
alter table persons add column who_r_out varchar(35);
alter table persons add column registr_c varchar(20);
alter table persons add column regist_dat {datetime};
alter table persons add column regist_org varchar(120);
alter table persons add column jury_addr varchar(120);
alter table persons add column post_addr varchar(120);
alter table persons add column telephone varchar(60);
alter table persons add column fax varchar(60);
alter table persons add column swift varchar(11);
alter table persons add column e_mail varchar(60);
alter table persons add column cor_rur varchar(120);
alter table persons add column bank_name varchar(120);
alter table persons add column mrc_name varchar(120);
alter table persons add column corr_bank varchar(60);
alter table persons add column corr_fil varchar(60);
alter table persons add column bic varchar(11);
alter table persons add column cor_val varchar(120);
alter table persons add column fc_bank_n varchar(120);
alter table persons add column fc_mrc_n varchar(120);
alter table persons add column fc_corr_b varchar(60);
alter table persons add column fc_corr_f varchar(60);
alter table persons add column fc_bic varchar(11);
alter table persons add column license_n varchar(30);
alter table persons add column license_d {datetime};
alter table persons add column license_o varchar(120);
alter table persons add column serv_place varchar(1);
alter table persons add column client_typ varchar(2);
alter table persons add column ogrn_code varchar(13);
alter table persons add column ogrn_date {datetime};
alter table persons add column cor_inn varchar(12);
alter table persons add column bank_city varchar(35);
alter table persons add column sector_c varchar(8);
alter table persons add column org_form text;
alter table persons add column full_latin_name text;
alter table persons add column cor_name text;
alter table persons add column add_info text;
alter table persons add column kpp varchar(9);
-- Registrars are persons too: is_registrator marks them, sedparticipant 'Y' those that take
-- transit documents, version / mfun_version the format versions they read.
alter table persons add column is_registrator varchar(1);
alter table persons add column sedparticipant varchar(1);
alter table persons add column version varchar(20);
alter table persons add column mfun_version varchar(20);

create view q_persons as
select * from persons;
create view q_deponents as
select * from persons where is_deponent = 'Y';
create view q_clients as
select * from persons where is_client = 'Y';
-- The depository itself and the workstation's own depositor (system parameter OWN_CODE).
create view q_deposit as
select * from persons
where person_code = 'QVT000000000'
   or person_code = (select c.varvalue from control c
                     where c.systemid = 'SYS' and c.varname = 'OWN_CODE');

create table account_types (
    account_type varchar(10) primary key,
    description  varchar(255)
);
create table section_types (
    section_type varchar(2) primary key,
    description  varchar(255)
);
-- The sections of a person's depo accounts.
create table sections (
    person_code    varchar(12),
    account_code   varchar(20),
    section_type   varchar(2),
    section_code   varchar(17),
    person_id_krvh integer
);
create index sections_account on sections (person_code, account_code);
