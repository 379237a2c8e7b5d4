-- Transit agreements and settlement REPO requests: the sides' full payment requisites, the
-- licences of a subscription list's sides, the lookups of the agreement pages, the credit
-- letter of a REPO request and the deal it results in, and the seeded order types with their
-- pages.

-- Rouble requisites of a side (seller_or_buyer 'S', 'B', 'C').
alter table trzt_agr_r_prop add column bank_name varchar(254);
alter table trzt_agr_r_prop add column bank_city varchar(60);
alter table trzt_agr_r_prop add column bank_corr varchar(35);
alter table trzt_agr_r_prop add column inn varchar(12);
alter table trzt_agr_r_prop add column pay_name varchar(254);
alter table trzt_agr_r_prop add column addition varchar(254);
alter table trzt_agr_r_prop add column proper_cod varchar(35);

-- Currency requisites of a side: the owner's account and address, the owner's bank and the
-- intermediary bank, each name and address on two lines.
alter table trzt_agr_c_prop add column currency_c varchar(3);
alter table trzt_agr_c_prop add column ow_acc_n1 varchar(254);
alter table trzt_agr_c_prop add column ow_acc_n2 varchar(254);
alter table trzt_agr_c_prop add column ow_addr1 varchar(254);
alter table trzt_agr_c_prop add column ow_addr2 varchar(254);
alter table trzt_agr_c_prop add column owner_inn varchar(12);
alter table trzt_agr_c_prop add column owner_iin varchar(12);
alter table trzt_agr_c_prop add column ow_swift varchar(11);
alter table trzt_agr_c_prop add column ow_bn_n1 varchar(254);
alter table trzt_agr_c_prop add column ow_bn_n2 varchar(254);
alter table trzt_agr_c_prop add column ow_bn_a1 varchar(254);
alter table trzt_agr_c_prop add column ow_bn_a2 varchar(254);
alter table trzt_agr_c_prop add column ow_b_bic varchar(11);
alter table trzt_agr_c_prop add column bank_acc_c varchar(35);
alter table trzt_agr_c_prop add column md_bn_n1 varchar(254);
alter table trzt_agr_c_prop add column md_bn_n2 varchar(254);
alter table trzt_agr_c_prop add column md_bn_a1 varchar(254);
alter table trzt_agr_c_prop add column md_bn_a2 varchar(254);
alter table trzt_agr_c_prop add column md_b_swift varchar(11);
alter table trzt_agr_c_prop add column md_b_bic varchar(11);
alter table trzt_agr_c_prop add column proper_cod varchar(35);

-- The licences of a subscription list's sides (side_no '1' or '2').
create table licence (
    licence_id     {autoid},
    tranzit_doc_id integer not null,
    side_no        varchar(1) not null,
    licence_num    varchar(60),
    licence_sort   varchar(254),
    licence_org    varchar(254),
    licence_date   {datetime}
);
create index licence_doc on licence (tranzit_doc_id, side_no);

-- The kinds of a price an agreement states (price_type, written in front of the price).
create table o_price_type (
    price_type varchar(4) primary key,
    name       varchar(120)
);
insert into o_price_type (price_type, name) values
    ('ACTU', 'Цена за единицу'),
    ('PRCT', 'Процент от номинала');

-- The kinds of a quantity (qty_type, written in front of the quantity).
insert into display_values (group_id, field_name, field_value, display_value, in_use) values
    ('qty_type', 'qty_type', 'UNIT', 'Штуки', 'Y'),
    ('qty_type', 'qty_type', 'FAMT', 'Номинальная стоимость', 'Y');

-- One row for the selects of constants.
create table dual (
    dummy varchar(1)
);
insert into dual (dummy) values ('X');

-- The credit letter of a settlement REPO request, one row per transit version.
create table rc_credi_letter (
    tranzit_doc_id integer primary key,
    reference      varchar(30),
    type           varchar(1),
    debtor_code    varchar(12),
    account_code   varchar(12),
    section_code   varchar(17),
    security_c     varchar(12),
    quantity       {decimal(32, 0)}
);

-- The states of a REPO deal.
create table rc_status (
    code varchar(10) primary key,
    name varchar(254)
);

-- A REPO deal received from the depository (documents of type CRDDEAL); the documents it links
-- are in doc_doc with relation_type 'CRDL_DOC'.
create table rc_credi_deal (
    doc_id            integer primary key,
    order_desc_id     integer,
    reference         varchar(30),
    cl_doc_num        varchar(30),
    cl_doc_date       {datetime},
    status_code       varchar(10),
    debi_sec_code     varchar(12),
    debi_sec_qty      {decimal(32, 0)},
    credi_sec_code    varchar(12),
    credi_sec_qty     {decimal(32, 0)},
    debtor_code       varchar(12),
    deb_account_code  varchar(12),
    deb_section_code  varchar(17),
    creditor_code     varchar(12),
    cred_account_code varchar(12),
    cred_section_code varchar(17)
);

-- The agreement types (2SELL_RU and 2SELL_CU the older sale agreements, 2SELL4RU and 2SELL4CU
-- those with representatives and guarantors, 2LISTRU the subscription list), the settlement
-- REPO request (2200) and the REPO deal. The sale agreements and the credit letter are written
-- by the typed XML kinds; a received sale agreement read by them takes descriptor 86 (roubles)
-- or 87 (currency), so those are the agreements made today, with representatives and
-- guarantors. The subscription list has no XML layout of its parameters file, so it can be
-- neither sent nor read: its descriptor is inactive, so no dialog offers it and a received one
-- is refused; its pages stay for a document an older database holds.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('2SELL_RU', 3, 'Y', 'TRANZIT', 'Договор купли-продажи ЦБ (расчеты в рублях)'),
    ('2SELL_CU', 3, 'Y', 'TRANZIT', 'Договор купли-продажи ЦБ (расчеты в валюте)'),
    ('2SELL4RU', 3, 'Y', 'TRANZIT', 'Договор купли-продажи ЦБ (расчеты в рублях)'),
    ('2SELL4CU', 3, 'Y', 'TRANZIT', 'Договор купли-продажи ЦБ (расчеты в валюте)'),
    ('2LISTRU', 3, 'Y', 'TRANZIT', 'Подписной лист'),
    ('2200', 3, 'Y', 'TRANZIT', 'Заявка на сделку расчетного РЕПО'),
    ('CRDDEAL', 3, 'Y', 'CRDDEAL', 'Сделка расчетного РЕПО');
insert into xml_templates (xml_template_id, xml_template_version, xml_template_name, xml_template,
                           sql_id, xml_version) values
    (46001, 1, 'TRANZIT_DOC_AGR_SELL', 'doc_unloader', null, '1'),
    (46002, 1, 'CREDI_LETTER', 'doc_unloader', null, '1.0');
insert into order_descriptors (order_desc_id, order_type_id, isactive, xml_template_id) values
    (46003, '2SELL_RU', 'Y', 46001),
    (46004, '2SELL_CU', 'Y', 46001),
    (86, '2SELL4RU', 'Y', 46001),
    (87, '2SELL4CU', 'Y', 46001),
    (46005, '2LISTRU', 'N', null),
    (311, '2200', 'Y', 46002),
    (46006, 'CRDDEAL', 'Y', null);
insert into order_views (order_desc_id, editor_uid, page_number) values
    (46003, 'trz_stnd', 1), (46003, 'trz_agr_text', 2), (46003, 'trz_agr1', 3),
    (46003, 'trz_agr2', 4), (46003, 'trz_history', 5), (46003, 'trzfiles', 6),
    (46004, 'trz_stnd', 1), (46004, 'trz_agr_text', 2), (46004, 'trz_agr1', 3),
    (46004, 'trz_agr2', 4), (46004, 'trz_history', 5), (46004, 'trzfiles', 6),
    (86, 'trz_stnd', 1), (86, 'trz_agr_text', 2), (86, 'trz_agr1_2', 3), (86, 'trz_agr2_2', 4),
    (86, 'trz_history', 5), (86, 'trzfiles', 6),
    (87, 'trz_stnd', 1), (87, 'trz_agr_text', 2), (87, 'trz_agr1_2', 3), (87, 'trz_agr2_2', 4),
    (87, 'trz_history', 5), (87, 'trzfiles', 6),
    (46005, 'trz_stnd', 1), (46005, 'trz_agr_text', 2), (46005, 'trz_SubscrList', 3),
    (46005, 'trz_history', 4), (46005, 'trzfiles', 5),
    (311, 'trz_stnd', 1), (311, 'credi_letter', 2),
    (46006, 'credi_deal', 1), (46006, 'credi_deal_doc', 2);
