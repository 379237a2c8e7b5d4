-- Columns the loader of incoming XML orders writes beyond the order bodies' own: the fixed
-- corrections of orders 01, 03, 07, 17 and 90 (rep_form 1 or 2 for a report form with or
-- without a block AA017; change '0' or '1'; anket_id 1 or 99 for the questionnaire of a
-- section).
alter table order170 add column rep_form integer;
alter table order01 add column change varchar(1);
alter table order03 add column change varchar(1);
alter table o90_sections add column anket_id integer;
alter table o90_sections add column change varchar(1);
