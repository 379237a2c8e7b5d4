-- The card of the securities directory's editor: the state registration date, the kind
-- (dictionary "SCLS") and category of shares (dictionary "SCAT"), the regulation number, the
-- name of a unit trust (pif_name), the codes at the clearing centre (dcc_code), on the exchange
-- (rts_code, added with order 170) and in its trading system (exchange_code), the face value and
-- its currency, and the identification the RZQ bank's documents need: security_type,
-- serial_number, proprietary_security_code, security_classification_cfi and
-- financial_instrument_type (dictionary "INST"). dc names the data distribution centre.
--
-- security_c stays the key the directory update writes and every lookup reads by; it also
-- keeps the editor's key of code, centre and registration number unique. security_id is a
-- plain column on both databases: the file database numbers only a rowid key, and both forms
-- of the schema keep the same columns.
alter table securities add column state_reg_date {datetime};
alter table securities add column issue_category varchar(10);
alter table securities add column regulation_num varchar(50);
alter table securities add column pif_name varchar(255);
alter table securities add column dcc_code varchar(12);
alter table securities add column exchange_code varchar(12);
alter table securities add column security_type varchar(4);
alter table securities add column serial_number integer;
alter table securities add column proprietary_security_code varchar(35);
alter table securities add column security_classification_cfi varchar(6);
alter table securities add column financial_instrument_type varchar(12);
alter table securities add column security_id integer;

-- The issuers the security card offers.
create view q_issuers as
select person_code, short_name from issuers;
