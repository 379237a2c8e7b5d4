-- What the directories' small editors keep: the regions of a country, the agreement a depo
-- account was opened under (its name from the bases, number and date), and the sections of the
-- own depositor that a client's section of a KRVH account is tied to (person_id_krvh).
create table regions (
    region_code  varchar(4) not null,
    country_code varchar(3) not null,
    name         varchar(120),
    constraint regions_key primary key (region_code, country_code)
);
alter table accounts add column agr_name varchar(255);
alter table accounts add column agr_num varchar(30);
alter table accounts add column agr_date {datetime};
-- The own accounts' view is made again to show them on the server as well.
drop view q_self_account_s;
create view q_self_account_s as
select a.* from accounts a
where a.account_type = 'S'
  and a.person_code = (select own_code from q_own_code);
create view q_krvh_sections as
select s.* from sections s
where s.person_code = (select c.varvalue from control c
                       where c.systemid = 'SYS' and c.varname = 'OWN_CODE');
