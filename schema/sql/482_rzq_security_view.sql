-- The securities view also shows what the RZQ bank's documents describe a security with: its
-- kind, nominal, issue number, registration date, category, type and codes. Made again so that
-- the server's view, which fixed its columns when made, shows them.
drop view v_securities;
create view v_securities as
select security_c, short_name, state_regi, registrator_code, issuer_code, sec_type_07,
       isin_code, qvt_dcc_bridge, dc, issue_type, face_currency, face_value, serial_number,
       state_reg_date, proprietary_security_code, issue_category, security_type,
       security_classification_cfi, financial_instrument_type
from securities;
