-- The depository numbers its reports past the range of a 32-bit integer: report_id of the
-- received reports, of the corporate actions' notices and of the owner-list check findings is
-- a 64-bit number. The file database cannot change a column's type: each column is added anew
-- as bigint, filled from the old one, which then goes, and its index is built again.
--@sqlite
drop index reports_report_id;
alter table reports add column report_id_64 bigint;
update reports set report_id_64 = report_id;
alter table reports drop column report_id;
alter table reports rename column report_id_64 to report_id;
create index reports_report_id on reports (report_id, maker_code);

drop index ol_advice_corp_action;
alter table ol_advice add column report_id_64 bigint;
update ol_advice set report_id_64 = report_id;
alter table ol_advice drop column report_id;
alter table ol_advice rename column report_id_64 to report_id;
create index ol_advice_corp_action on ol_advice (corp_action_id, report_id);

drop index ol_corp_action_cklst_report;
alter table ol_corp_action_cklst add column report_id_64 bigint;
update ol_corp_action_cklst set report_id_64 = report_id;
alter table ol_corp_action_cklst drop column report_id;
alter table ol_corp_action_cklst rename column report_id_64 to report_id;
create index ol_corp_action_cklst_report on ol_corp_action_cklst (corp_action_id, report_id);
--@end
--@postgres
alter table reports alter column report_id type bigint;
alter table ol_advice alter column report_id type bigint;
alter table ol_corp_action_cklst alter column report_id type bigint;
--@end
