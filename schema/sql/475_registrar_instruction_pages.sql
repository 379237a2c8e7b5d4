-- The registrar instruction and request pages copy a security's nominal, kind, category and
-- registration date from the securities view; the view shows them too.
drop view v_securities;
create view v_securities as
select security_c, short_name, state_regi, registrator_code, issuer_code, sec_type_07,
       isin_code, qvt_dcc_bridge, dc, face_value, face_currency, issue_type, issue_category,
       state_reg_date, security_type
from securities;

-- Required fields of the registrar instruction and request pages: the instruction's variant
-- '1', the request's by kind of information ('1'..'4' on the first page version, 'HOLD',
-- 'TRAN', 'CONF', 'AVAI' on the second).
insert into order_checks (order_desc_id, variant, field_name, required, caption) values
    (126, '1', 'issuer_code', 'Y', 'Эмитент'),
    (126, '1', 'issue_code', 'Y', 'Код ЦБ'),
    (126, '1', 'quantity', 'Y', 'Количество'),
    (127, '1', 'rep_form', 'Y', 'Тип запрашиваемой информации'),
    (127, '1', 'issuer_code', 'Y', 'Эмитент'),
    (127, '1', 'balance_date', 'Y', 'Дата формирования списка остатков'),
    (127, '2', 'rep_form', 'Y', 'Тип запрашиваемой информации'),
    (127, '2', 'issuer_code', 'Y', 'Эмитент'),
    (127, '2', 'start_date', 'Y', 'Начало периода'),
    (127, '2', 'end_date', 'Y', 'Конец периода'),
    (127, '3', 'rep_form', 'Y', 'Тип запрашиваемой информации'),
    (127, '3', 'issuer_code', 'Y', 'Эмитент'),
    (127, '3', 'counterparty_code', 'Y', 'Контрагент по сделке'),
    (127, '3', 'issue_code', 'Y', 'Код ЦБ'),
    (127, '4', 'rep_form', 'Y', 'Тип запрашиваемой информации'),
    (127, '4', 'issuer_code', 'Y', 'Эмитент'),
    (139, '1', 'issuer_code', 'Y', 'Эмитент'),
    (139, '1', 'issue_code', 'Y', 'Код ЦБ'),
    (139, '1', 'quantity_bcd', 'Y', 'Количество'),
    (140, 'HOLD', 'issuer_code', 'Y', 'Эмитент'),
    (140, 'HOLD', 'balance_date', 'Y', 'Дата, на конец операционного дня которой запрашивается выписка'),
    (140, 'TRAN', 'issuer_code', 'Y', 'Эмитент'),
    (140, 'TRAN', 'start_date', 'Y', 'Дата начала периода'),
    (140, 'TRAN', 'end_date', 'Y', 'Дата окончания периода'),
    (140, 'TRAN', 'issue_code', 'Y', 'Код ц.б.'),
    (140, 'CONF', 'issuer_code', 'Y', 'Эмитент'),
    (140, 'CONF', 'transaction_type', 'Y', 'Операция'),
    (140, 'CONF', 'quantity_bcd', 'Y', 'Количество'),
    (140, 'CONF', 'issue_code', 'Y', 'Код ц.б.'),
    (140, 'AVAI', 'issuer_code', 'Y', 'Эмитент'),
    (140, 'AVAI', 'issue_code', 'Y', 'Код ц.б.');
