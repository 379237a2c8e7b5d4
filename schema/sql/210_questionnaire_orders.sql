-- Bodies of the orders that open and close a depo account (01, 02), appoint the operator of an
-- account section (03), register or change a questionnaire (05 a legal entity, 06 an
-- individual) and open sections of an account (90). The questionnaires themselves are rows of
-- ankets. Columns the loader added earlier (change of order01 and order03, change and anket_id
-- of o90_sections) and the wider widths of the first bodies stay; the pages let a user type
-- only as much as the order formats hold.

-- order01: account_t the account type (account_types), dp_is_oper always '1', corr_code and
-- trans_not ('Y'/'N', written 'N') the corresponding passive account, section_1..4 unused by
-- the page; change '1' a new questionnaire of the depositor, '0' an existing one.
alter table order01 add column account_t varchar(2);
alter table order01 add column dp_is_oper varchar(1);
alter table order01 add column corr_code varchar(12);
alter table order01 add column trans_not varchar(1);
alter table order01 add column section_1 varchar(17);
alter table order01 add column section_2 varchar(17);
alter table order01 add column section_3 varchar(17);
alter table order01 add column section_4 varchar(17);

-- order02: the depositor whose account is closed.
alter table order02 add column deponent_c varchar(12);

-- order05 and order06: change, the kind of questionnaire change (one character, order06's
-- column is wider in the order format).
alter table order05 add column change varchar(1);
alter table order06 add column change varchar(10);

-- The sections an order 90 opens, numbered by section_id within the document from 1; change
-- '0' without a questionnaire, '1' a new one entered in the order, '2' an existing one
-- referred to by its code; anket_id the section's row in ankets. SQLite cannot add a key to a
-- table, so the file database rebuilds it with its rows; the server alters it in place.
--@sqlite
create table o90_sections_keyed (
    doc_id     integer not null,
    section_id integer not null,
    section_co varchar(20),
    anket_id   integer,
    change     varchar(1),
    constraint o90_sections_key primary key (doc_id, section_id)
);
insert into o90_sections_keyed (doc_id, section_id, section_co, anket_id, change)
select doc_id, row_number() over (partition by doc_id order by rowid), section_co, anket_id, change
from o90_sections;
drop table o90_sections;
alter table o90_sections_keyed rename to o90_sections;
create index o90_sections_doc on o90_sections (doc_id);
--@end
--@postgres
alter table o90_sections add column section_id integer;
update o90_sections s set section_id = n.num
from (select ctid, row_number() over (partition by doc_id order by ctid) as num
      from o90_sections) n
where s.ctid = n.ctid;
alter table o90_sections alter column section_id set not null;
alter table o90_sections add constraint o90_sections_key primary key (doc_id, section_id);
--@end

-- The entrustors of the persons directory, which order 05 looks up for an additional
-- questionnaire.
create view q_entrustors as
select * from persons where is_entrustor = 'Y';

-- Order 05 looks up the legal entities among the investors: the view names the kind of person.
drop view q_ctosd_contr;
create view q_ctosd_contr as
select person_code, short_name, f_or_p from persons;
