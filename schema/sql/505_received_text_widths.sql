-- Columns that take the depository's texts as wide as its formats send them, where the width
-- was the workstation's own guess: an owner's bank account and correspondent account codes
-- (as wide as the owner directory's), a storage place's code, an identity document's series
-- and number (shared by the owner directory, the owner lists and the transit documents), and
-- a security's type, which a directory update names in words, not in a code of four letters.
-- The file database cannot change a column's type: each column is added anew with its width,
-- filled from the old one, which then goes; no index or view holds them but the securities
-- view, which is made again.
--@sqlite
alter table ol_shareholders add column pay_account_code_w varchar(35);
update ol_shareholders set pay_account_code_w = pay_account_code;
alter table ol_shareholders drop column pay_account_code;
alter table ol_shareholders rename column pay_account_code_w to pay_account_code;

alter table ol_shareholders add column bank_corr_code_w varchar(35);
update ol_shareholders set bank_corr_code_w = bank_corr_code;
alter table ol_shareholders drop column bank_corr_code;
alter table ol_shareholders rename column bank_corr_code_w to bank_corr_code;

alter table ol_blocked add column spb_code_w varchar(35);
update ol_blocked set spb_code_w = spb_code;
alter table ol_blocked drop column spb_code;
alter table ol_blocked rename column spb_code_w to spb_code;

alter table person_reg_docs add column doc_num_w varchar(35);
update person_reg_docs set doc_num_w = doc_num;
alter table person_reg_docs drop column doc_num;
alter table person_reg_docs rename column doc_num_w to doc_num;

alter table person_reg_docs add column doc_ser_w varchar(35);
update person_reg_docs set doc_ser_w = doc_ser;
alter table person_reg_docs drop column doc_ser;
alter table person_reg_docs rename column doc_ser_w to doc_ser;

drop view v_securities;
alter table securities add column security_type_w varchar(120);
update securities set security_type_w = security_type;
alter table securities drop column security_type;
alter table securities rename column security_type_w to security_type;
--@end
--@postgres
alter table ol_shareholders alter column pay_account_code type varchar(35);
alter table ol_shareholders alter column bank_corr_code type varchar(35);
alter table ol_blocked alter column spb_code type varchar(35);
alter table person_reg_docs alter column doc_num type varchar(35);
alter table person_reg_docs alter column doc_ser type varchar(35);
drop view v_securities;
alter table securities alter column security_type type varchar(120);
--@end
create view v_securities as
select security_c, short_name, state_regi, registrator_code, issuer_code, sec_type_07,
       isin_code, qvt_dcc_bridge, dc, issue_type, face_currency, face_value, serial_number,
       state_reg_date, proprietary_security_code, issue_category, security_type,
       security_classification_cfi, financial_instrument_type
from securities;
