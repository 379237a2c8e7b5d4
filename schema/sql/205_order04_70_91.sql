-- Bodies of the questionnaire of a trading or clearing system's participant (order 04) and of
-- order 91. change: '1' a new questionnaire, '0' a change of one; serv_place and status: one
-- character codes of o_serv_place and o_status. The text widths are those the page lets a
-- user type.
create table order04 (
    doc_id     integer primary key,
    change     varchar(1),
    partic_c   varchar(12),
    trsys_code varchar(12),
    person_c   varchar(12),
    npartic_c  varchar(12),
    name       varchar(120),
    inn        varchar(12),
    jury_addr  varchar(120),
    post_addr  varchar(120),
    telephone  varchar(60),
    fax        varchar(60),
    swift      varchar(11),
    e_mail     varchar(60),
    serv_place varchar(1),
    status     varchar(1)
);

-- Order 91 names the depositor of its account and section.
alter table order91 add column deponent_c varchar(12);
