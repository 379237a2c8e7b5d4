-- The print form of the orders: one template of our report language (platform/report) for
-- every order type, over three tables its 'RPT' statements write: "order" (the header, the
-- order type's name and the signer), "body" (the order's body row, shown field by field) and
-- "sec" (the securities lines). The statements take bound values only: :doc_id, and the
-- first also :signer_fio and :signer_pos (the settings SIGNER_FIO and SIGNER_POS).
--
-- A securities line names its security, and its account, section and kind (debit or credit)
-- are the line's own where the page keeps them per line (lists "D" and "C" are the debited and
-- the credited securities), else the order's (its summary columns).
--
-- Every order descriptor present now gets the form; an order type seeded later brings its own
-- rows in rpt_rel_od and sql_descriptors (a test names any active one without them).
insert into rpt_templates (print_form_id, rpt_template, css_template) values (1,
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
<tr><td>Депонент (инициатор):</td><td>{{order.depositor}}</td></tr>
<tr><td>Контрагент:</td><td>{{order.contragent}}</td></tr>
<tr><td>Исполнить:</td><td>{{order.execute_dt|date}}</td></tr>
</table>
<h3>Реквизиты поручения</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
{{#fields body}}<tr><td width="35%">{{name}}</td><td>{{value}}</td></tr>{{/fields}}
</table>
<h3>Ценные бумаги</h3>
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><th>Код ценной бумаги</th><th>Наименование</th><th>Количество</th><th>Счет</th><th>Раздел</th><th>Вид</th></tr>
{{#rows sec}}<tr><td>{{sec_code}}</td><td>{{sec_name}}</td><td align="right">{{quantity}}</td><td>{{depo_acc_c}}</td><td>{{section_co}}</td><td>{{sec_kind}}</td></tr>{{/rows}}
</table>
<p><br/><br/>{{order.signer_pos}} ____________________ {{order.signer_fio}}</p>
<p>М.П.</p>
</body></html>
', null);
--@sqlite
update rpt_templates set rpt_template = cast(rpt_template as blob) where print_form_id = 1;
--@end

insert into sqls (sql_id, sql_str, description) values
    ('RPTHEAD',
     'select o.contr_d_id as number, o.createdate as created, o.deposit_c as depositor, o.contrag_c as contragent, o.execute_dt as execute_dt, od.order_type_id as order_type, oc.order_name as order_name, cast(:signer_fio as varchar(255)) as signer_fio, cast(:signer_pos as varchar(255)) as signer_pos from (orders o inner join order_descriptors od on o.order_desc_id = od.order_desc_id) left join order_codes oc on oc.order_type_id = od.order_type_id where o.doc_id = :doc_id',
     'order.dbf'),
    ('RPTSEC',
     'select os.sec_code, s.short_name as sec_name, os.quantity, coalesce(nullif(os.depo_acc_c, ''''), o.depo_acc_code) as depo_acc_c, coalesce(nullif(os.section_code, ''''), o.section_code) as section_co, case os.sec_dir when ''D'' then ''Списание'' when ''C'' then ''Зачисление'' else coalesce(nullif(o.depz_with, ''''), os.sec_dir) end as sec_kind from (order_sec os left join orders o on o.doc_id = os.doc_id) left join securities s on s.security_c = os.sec_code where os.doc_id = :doc_id order by os.sec_dir, os.order_sec_id',
     'sec.dbf');

-- The body statement names the descriptor's body table, so each descriptor has its own.
insert into sqls (sql_id, sql_str, description)
select 'RPTB' || od.order_desc_id,
       'select * from ' || od.body_table || ' where doc_id = :doc_id', 'body.dbf'
from order_descriptors od inner join order_codes oc on oc.order_type_id = od.order_type_id
where oc.doc_type = 'ORDER' and od.body_table is not null;

insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTHEAD', 'RPT', 1
from order_descriptors od inner join order_codes oc on oc.order_type_id = od.order_type_id
where oc.doc_type = 'ORDER' and od.body_table is not null;
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTB' || od.order_desc_id, 'RPT', 2
from order_descriptors od inner join order_codes oc on oc.order_type_id = od.order_type_id
where oc.doc_type = 'ORDER' and od.body_table is not null;
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'RPTSEC', 'RPT', 3
from order_descriptors od inner join order_codes oc on oc.order_type_id = od.order_type_id
where oc.doc_type = 'ORDER' and od.body_table is not null;

insert into rpt_rel_od (order_desc_id, print_form_id, isactive, doc_version_id, caption)
select od.order_desc_id, 1, 'Y', null, 'Поручение депо'
from order_descriptors od inner join order_codes oc on oc.order_type_id = od.order_type_id
where oc.doc_type = 'ORDER' and od.body_table is not null;
