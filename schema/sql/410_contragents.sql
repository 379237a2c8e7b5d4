-- The contragents directory edits each counterparty's identity and address (country, postal
-- index and address, OGRN, INN, OKPO) and its accounts' issue number, comment and, for the
-- unit-fund documents, the account identifier's type, issuing organization and coding
-- scheme (schema_type 'PARTAD', 'PARTAD_RCI' or 'FORALL': which documents use the account).
alter table contragents add column country_code varchar(2);
alter table contragents add column postal_index varchar(20);
alter table contragents add column postal_address varchar(254);
alter table contragents add column ogrn varchar(13);
alter table contragents add column inn varchar(12);
alter table contragents add column okpo varchar(10);
alter table contragentaccounts add column state_regi varchar(20);
alter table contragentaccounts add column comment varchar(255);
alter table contragentaccounts add column schema_type varchar(10);
alter table contragentaccounts add column id_type varchar(4);
alter table contragentaccounts add column organization varchar(255);
alter table contragentaccounts add column scheme_name varchar(4);

-- The association's dictionaries as the unit-fund documents (schema family PARTAD_RCI) read
-- them. The dictionary rows are one set for both families, so the view shows the values in
-- use with v_partad_dicts' columns.
create view v_partad_dicts_rci as
select partad_dict_id, qvt_code, partad_code, display_value, swift_code, fixed_name,
       base_qvt_code, display_order
from partad_dicts
where in_use = 'Y';
