-- What the owner register file (REGISTER_OF_SHAREHOLDERS) carries beyond the owner-list editor's
-- columns: the order's header (link, issuer, account, account holder, the earlier document it
-- amends), the owners' code triples and plain addresses, the securities' classification and
-- nominal, the quantities' fractions, and the amounts a registered list is compared by.
alter table ol_order62 add column out_doc_num varchar(30);
alter table ol_order62 add column in_doc_num varchar(30);
alter table ol_order62 add column out_doc_date {datetime};
alter table ol_order62 add column in_reg_date {datetime};
alter table ol_order62 add column issuer_code varchar(35);
alter table ol_order62 add column issuer_issuer varchar(4);
alter table ol_order62 add column issuer_scheme_name varchar(4);
alter table ol_order62 add column issuer_name varchar(254);
alter table ol_order62 add column account_issuer varchar(4);
alter table ol_order62 add column account_scheme_name varchar(4);
alter table ol_order62 add column account_type varchar(2);
alter table ol_order62 add column owner_code varchar(35);
alter table ol_order62 add column owner_issuer varchar(4);
alter table ol_order62 add column owner_scheme_name varchar(4);
alter table ol_order62 add column owner_name varchar(254);
alter table ol_order62 add column owner_ogrn varchar(13);
alter table ol_order62 add column country varchar(3);
alter table ol_order62 add column "index" varchar(20);
alter table ol_order62 add column address varchar(254);
alter table ol_order62 add column plain varchar(254);
alter table ol_order62 add column individual_or_entity varchar(4);
alter table ol_order62 add column corporate_action_code varchar(7);
alter table ol_order62 add column corporate_action_reference varchar(30);
alter table ol_order62 add column information_indicator varchar(12);
alter table ol_order62 add column before_out_doc_num varchar(18);
alter table ol_order62 add column before_in_doc_num varchar(18);
alter table ol_order62 add column before_out_doc_date {datetime};
alter table ol_order62 add column before_in_reg_date {datetime};
alter table ol_order62 add column add_info varchar(254);

alter table ol_shareholders add column sh_issuer varchar(4);
alter table ol_shareholders add column sh_scheme_name varchar(4);
alter table ol_shareholders add column acc_issuer varchar(4);
alter table ol_shareholders add column acc_scheme_name varchar(4);
alter table ol_shareholders add column sh_dtl_issuer varchar(4);
alter table ol_shareholders add column sh_dtl_scheme_name varchar(4);
alter table ol_shareholders add column plain varchar(254);
alter table ol_shareholders add column post_plain varchar(254);
alter table ol_shareholders add column okved varchar(8);
alter table ol_shareholders add column pacc_issuer varchar(4);
alter table ol_shareholders add column pacc_scheme_name varchar(4);
alter table ol_shareholders add column bc_issuer varchar(4);
alter table ol_shareholders add column bc_scheme_name varchar(4);
alter table ol_shareholders add column gendr_indicator varchar(8);

alter table ol_sec_balances add column security_classification varchar(4);
alter table ol_sec_balances add column security_classification_cfi varchar(35);
alter table ol_sec_balances add column financial_instrument_type varchar(4);
alter table ol_sec_balances add column security_category varchar(4);
alter table ol_sec_balances add column security_type varchar(35);
alter table ol_sec_balances add column nominal_curency varchar(3);
alter table ol_sec_balances add column nominal_value {decimal(32, 14)};
alter table ol_sec_balances add column state_reg_date {datetime};
alter table ol_sec_balances add column ps_scheme_name varchar(4);
alter table ol_sec_balances add column fraction_numerator {decimal(32, 14)};
alter table ol_sec_balances add column fraction_denominator {decimal(32, 14)};

alter table ol_blocked add column spb_issuer varchar(4);
alter table ol_blocked add column spb_scheme_name varchar(4);
alter table ol_blocked add column fraction_numerator {decimal(32, 14)};
alter table ol_blocked add column fraction_denominator {decimal(32, 14)};

alter table ol_corp_action_rests add column open_hrest {decimal(32, 14)};
alter table ol_corp_action_rests add column open_nrest {decimal(32, 14)};
alter table ol_corp_action_rests add column diff_rest {decimal(32, 14)};

-- The owner register is written and read by code of its own (order 62's descriptor 146).
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (146, 'REGISTER_OF_SHAREHOLDERS', 1, '1.0', null, 'doc_unloader');
update order_descriptors set xml_template_id = 146 where order_desc_id = 146;
