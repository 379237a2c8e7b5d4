-- The order print form names its parties by their roles and its fields by their captions: the
-- receiver of the order is the depository (deposit_c), the initiator the depositor
-- (contrag_c), the counterparty the one the order's list line names. print_field_captions
-- holds the caption of a body table's field in the order the form lists them (num); the
-- printing writes the body row as caption and value lines ("fields.dbf"), a field without a
-- caption under its own name after the captioned ones.
create table print_field_captions (
    body_table varchar(30) not null,
    field_name varchar(30) not null,
    caption    varchar(128),
    num        integer,
    constraint print_field_captions_key primary key (body_table, field_name)
);

-- The transfers between depo accounts: the sending side, the receiving side, the basis, and
-- the investor's and the beneficiary's details of order 11.
insert into print_field_captions (body_table, field_name, caption, num) values
    ('order10', 'deponent_c', 'Со счета депо: депонент', 1),
    ('order10', 'dep_acc_c', 'Со счета депо: счет депо', 2),
    ('order10', 'sec_c', 'Со счета депо: раздел счета депо', 3),
    ('order10', 'loro_acc_c', 'Номер счета депо клиента депонента', 4),
    ('order10', 'loro_sec_c', 'Раздел счета депо клиента депонента', 5),
    ('order10', 'loro_depon', 'Инвестор', 6),
    ('order10', 'corr_code', 'На счет депо: депонент', 7),
    ('order10', 'cor_acc_c', 'На счет депо: счет депо', 8),
    ('order10', 'cor_sec_c', 'На счет депо: раздел счета депо', 9),
    ('order10', 'ben_code', 'Код бенефициара', 10),
    ('order10', 'ben_acc_c', 'Счет депо бенефициара', 11),
    ('order10', 'ben_sec_c', 'Раздел счета депо бенефициара', 12),
    ('order10', 'garb', 'Бенефициар', 13),
    ('order10', 'base_on', 'Основание', 14),
    ('order10', 'based_numb', 'Номер документа основания перевода', 15),
    ('order10', 'based_date', 'Дата документа основания перевода', 16),
    ('order10', 'loro_depos', 'Депозитарий инвестора', 17);

update sqls set sql_str = 'select o.contr_d_id as number, o.createdate as created, '
    || 'o.deposit_c as receiver, pr.short_name as receiver_n, '
    || 'o.contrag_c as initiator, pi.short_name as initiat_n, o.contragent as contragent, '
    || 'o.execute_dt as execute_dt, od.order_type_id as order_type, oc.order_name as order_name, '
    || 'cast(:signer_fio as varchar(255)) as signer_fio, '
    || 'cast(:signer_pos as varchar(255)) as signer_pos '
    || 'from (((orders o inner join order_descriptors od on o.order_desc_id = od.order_desc_id) '
    || 'left join order_codes oc on oc.order_type_id = od.order_type_id) '
    || 'left join persons pr on pr.person_code = o.deposit_c) '
    || 'left join persons pi on pi.person_code = o.contrag_c where o.doc_id = :doc_id'
where sql_id = 'RPTHEAD';

update rpt_templates set rpt_template =
'<!--tarn-report margins=20,15,15,15 footer="&d&bСтр. &p из &P"-->
<html><head><style>
body { font-family: "DejaVu Sans"; font-size: 10pt; }
h2 { text-align: center; margin-bottom: 2pt; }
p.kind { text-align: center; margin-top: 0; }
th { background-color: #e0e0e0; }
</style></head><body>
<h2>{{title}} № {{order.number}}</h2>
<p class="kind">{{order.order_type}} {{order.order_name}}</p>
<table cellpadding="3">
<tr><td>Дата составления:</td><td>{{order.created|date}}</td></tr>
<tr><td>Депозитарий (получатель):</td><td>{{order.receiver}} {{order.receiver_n}}</td></tr>
<tr><td>Депонент (инициатор):</td><td>{{order.initiator}} {{order.initiat_n}}</td></tr>
<tr><td>Контрагент:</td><td>{{order.contragent}}</td></tr>
<tr><td>Исполнить:</td><td>{{order.execute_dt|date}}</td></tr>
</table>
<h3>Реквизиты поручения</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
{{#rows fields}}<tr><td width="35%">{{caption}}</td><td>{{value}}</td></tr>{{/rows}}
</table>
<h3>Ценные бумаги</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><th>Код ценной бумаги</th><th>Наименование</th><th>Количество</th><th>Счет</th><th>Раздел</th><th>Вид</th></tr>
{{#rows sec}}<tr><td>{{sec_code}}</td><td>{{sec_name}}</td><td align="right">{{quantity}}</td><td>{{depo_acc_c}}</td><td>{{section_co}}</td><td>{{sec_kind}}</td></tr>{{/rows}}
</table>
<p><br/><br/>{{order.signer_pos}} ____________________ {{order.signer_fio}}</p>
<p>М.П.</p>
</body></html>
'
where print_form_id = 1;
--@sqlite
update rpt_templates set rpt_template = cast(rpt_template as blob) where print_form_id = 1;
--@end
