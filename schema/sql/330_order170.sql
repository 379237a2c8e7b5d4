-- The deal orders 16/2, 16/3 and 17/x (order170): the landed row (accounts, sections, the
-- counterparty, the basis, the exact payment sum and the report form) gains the depositors of
-- both sides, the deal, the payment requisites, the block-securities flag, the additional
-- information and the credit terms of the deal questionnaire. Amounts and the credit rate are
-- exact decimals.
alter table order170 add column deponent1 varchar(12);
alter table order170 add column deponent2 varchar(12);
alter table order170 add column deal_num varchar(16);
alter table order170 add column deal_date {datetime};
alter table order170 add column sen_acc varchar(35);
alter table order170 add column pay_curr varchar(3);
alter table order170 add column rec_acc varchar(35);
alter table order170 add column sen_bic varchar(11);
alter table order170 add column rec_bic varchar(11);
alter table order170 add column block_securities varchar(1) default 'N';
alter table order170 add column add_info varchar(128);
alter table order170 add column cr_date_in {datetime};
alter table order170 add column cr_date_ou {datetime};
alter table order170 add column add_percen varchar(1);
alter table order170 add column curr_credi varchar(3);
alter table order170 add column sum_credit {decimal(15, 2)};
alter table order170 add column rate_credi {decimal(15, 3)};
alter table order170 add column state_deal varchar(1);

-- The questionnaire's drop-down directories: how interest is accrued when the credit is
-- repaid, and the state of the deal. Directory content: rows come with the directories'
-- updates.
create table o_add_percent (
    add_percent varchar(1) primary key,
    description varchar(50)
);
create table o_state_deal (
    state_deal  varchar(1) primary key,
    description varchar(50)
);

-- The exchange's codes of persons (persons.rts_code) and securities, and the face value by
-- which a face amount of an agreement becomes a number of securities.
alter table securities add column rts_code varchar(12);
alter table securities add column face_value {decimal(18, 4)};

-- The settlement requisites of a transit agreement's sides (seller_or_buyer 'S', 'B', and 'C'
-- the clearing organisation): rouble requisites in trzt_agr_r_prop, currency ones in
-- trzt_agr_c_prop, by the agreement's prop_curr.
create table trzt_agr_r_prop (
    trzt_agr_prop_id {autoid},
    tranzit_doc_id   integer,
    seller_or_buyer  varchar(1),
    pay_accoun       varchar(35),
    bank_bic         varchar(11)
);
create index trzt_agr_r_prop_doc on trzt_agr_r_prop (tranzit_doc_id);
create table trzt_agr_c_prop (
    trzt_agr_prop_id {autoid},
    tranzit_doc_id   integer,
    seller_or_buyer  varchar(1),
    ow_acc           varchar(35),
    ow_b_swift       varchar(11)
);
create index trzt_agr_c_prop_doc on trzt_agr_c_prop (tranzit_doc_id);
